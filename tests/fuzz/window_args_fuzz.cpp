// A window's creation arguments as it reads them from the facility.
#include "app/windowing/window_args.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    // Never fails, whatever it is given.
    const WindowArgs args = WindowArgs::parse(text);
    TARVEX_FUZZ_CHECK(args.payload().is_object());
    TARVEX_FUZZ_CHECK(!args.mainWindowId() || !args.mainWindowId()->trimmed().isEmpty());

    // What was read is written and read back unchanged.
    const QString encoded = args.encode();
    const WindowArgs again = WindowArgs::parse(encoded);
    TARVEX_FUZZ_CHECK(again == args, encoded);
    TARVEX_FUZZ_CHECK(again.encode() == encoded, encoded);
    return 0;
}
