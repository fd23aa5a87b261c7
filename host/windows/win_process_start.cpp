#include "host/start/process_start.h"

#include "host/windows/win_process_setup.h"

namespace tarvex::host {

ProcessStart::ProcessStart(int, char**) {
    attachParentConsole();
    held_ = std::make_shared<ComApartment>();
    // argv is in the ANSI code page; the wide command line has every character.
    arguments_ = commandLineArgumentsUtf8();
}

ProcessStart::~ProcessStart() = default;

}  // namespace tarvex::host
