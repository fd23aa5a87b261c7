#include "hid_key_labels.h"

#include <QHash>

namespace tarvex {

namespace {

constexpr qint64 kKeyboardPage = 0x0007;

constexpr int kLetterA = 0x04;
constexpr int kLetterZ = 0x1D;
constexpr int kDigit1 = 0x1E;
constexpr int kDigit9 = 0x26;
constexpr int kDigit0 = 0x27;
constexpr int kF1 = 0x3A;
constexpr int kF12 = 0x45;
constexpr int kNum1 = 0x59;
constexpr int kNum9 = 0x61;
constexpr int kF13 = 0x68;
constexpr int kF24 = 0x73;

const QHash<int, QString>& namedKeys() {
    static const QHash<int, QString> names = {
        {0x28, QStringLiteral("Enter")},       {0x29, QStringLiteral("Esc")},
        {0x2A, QStringLiteral("Backspace")},   {0x2B, QStringLiteral("Tab")},
        {0x2C, QStringLiteral("Space")},       {0x2D, QStringLiteral("-")},
        {0x2E, QStringLiteral("=")},           {0x2F, QStringLiteral("[")},
        {0x30, QStringLiteral("]")},           {0x31, QStringLiteral("\\")},
        {0x33, QStringLiteral(";")},           {0x34, QStringLiteral("'")},
        {0x35, QStringLiteral("`")},           {0x36, QStringLiteral(",")},
        {0x37, QStringLiteral(".")},           {0x38, QStringLiteral("/")},
        {0x39, QStringLiteral("Caps Lock")},   {0x46, QStringLiteral("Print Screen")},
        {0x47, QStringLiteral("Scroll Lock")}, {0x48, QStringLiteral("Pause")},
        {0x49, QStringLiteral("Insert")},      {0x4A, QStringLiteral("Home")},
        {0x4B, QStringLiteral("Page Up")},     {0x4C, QStringLiteral("Delete")},
        {0x4D, QStringLiteral("End")},         {0x4E, QStringLiteral("Page Down")},
        {0x4F, QStringLiteral("Right")},       {0x50, QStringLiteral("Left")},
        {0x51, QStringLiteral("Down")},        {0x52, QStringLiteral("Up")},
        {0x53, QStringLiteral("Num Lock")},    {0x54, QStringLiteral("Num /")},
        {0x55, QStringLiteral("Num *")},       {0x56, QStringLiteral("Num -")},
        {0x57, QStringLiteral("Num +")},       {0x58, QStringLiteral("Num Enter")},
        {0x62, QStringLiteral("Num 0")},       {0x63, QStringLiteral("Num .")},
        {0x65, QStringLiteral("Menu")},
    };
    return names;
}

}  // namespace

QString hidKeyLabel(qint64 usbHidUsage) {
    if ((usbHidUsage >> 16) != kKeyboardPage) return {};
    const int key = static_cast<int>(usbHidUsage & 0xFFFF);
    if (key >= kLetterA && key <= kLetterZ) return QChar(u'A' + (key - kLetterA));
    if (key >= kDigit1 && key <= kDigit9) return QChar(u'1' + (key - kDigit1));
    if (key == kDigit0) return QStringLiteral("0");
    if (key >= kF1 && key <= kF12) return QStringLiteral("F%1").arg(key - kF1 + 1);
    if (key >= kF13 && key <= kF24) return QStringLiteral("F%1").arg(key - kF13 + 13);
    if (key >= kNum1 && key <= kNum9) return QStringLiteral("Num %1").arg(key - kNum1 + 1);
    return namedKeys().value(key);
}

}  // namespace tarvex
