#pragma once

#include "host/backends/capture_protection_backend.h"
#include "host/backends/text_insertion_backend.h"

#include <map>
#include <string>
#include <vector>

namespace tarvex::host {

// Records what it was asked; for tests and for platforms without the feature.
class RecordingCaptureProtectionBackend final : public CaptureProtectionBackend {
public:
    bool canExcludeFromCapture() override { return canExclude; }
    bool setDisplayAffinity(NativeWindow window, std::uint32_t affinity) override {
        calls.push_back({window, affinity});
        if (!accept) return false;
        affinities[window] = affinity;
        return true;
    }
    std::optional<std::uint32_t> displayAffinity(NativeWindow window) override {
        if (!readable) return std::nullopt;
        auto it = affinities.find(window);
        return it == affinities.end() ? kAffinityNone : it->second;
    }

    struct Call {
        NativeWindow window;
        std::uint32_t affinity;
    };
    std::vector<Call> calls;
    std::map<NativeWindow, std::uint32_t> affinities;
    bool accept = true;
    bool readable = true;
    bool canExclude = true;
};

class RecordingTextInsertionBackend final : public TextInsertionBackend {
public:
    void ensureForegroundTracking() override { ++trackingRequests; }
    void pasteText(NativeWindow boundWindow, const std::string& utf8Text,
                   std::function<void(bool)> done) override {
        pastes.push_back({boundWindow, utf8Text});
        done(result);
    }

    struct Paste {
        NativeWindow window;
        std::string text;
    };
    std::vector<Paste> pastes;
    int trackingRequests = 0;
    bool result = true;
};

}  // namespace tarvex::host
