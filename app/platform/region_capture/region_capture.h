#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tarvex {

// Lets the user pick a region of the screen and writes it as a PNG file.
class RegionCapture {
public:
    virtual ~RegionCapture() = default;
    // Writes the region the user selects to `path` (creating its folder, readable by the user
    // alone) and yields the written path; nothing when the user cancelled and no file was
    // written. Throws std::runtime_error when the screen cannot be captured or the file written.
    virtual QCoro::Task<std::optional<QString>> captureRegion(QString path) = 0;
};

}  // namespace tarvex
