#include "host/start/process_start.h"

#include "host/start/sign_in_handover.h"

namespace tarvex::host {

ProcessStart::ProcessStart(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    // Copied above; other local users must not read the token from the command line.
    hideSignInTokensInArguments(argc, argv);
}

ProcessStart::~ProcessStart() = default;

}  // namespace tarvex::host
