#include "style_sheet.h"

namespace tarvex::theme {

QString styleSheet() {
    return QStringLiteral(R"(
* { font-size: 13px; color: #111111; }
QScrollArea, QScrollArea > QWidget > QWidget#OverlayContent, QWidget#TranscriptList,
QScrollArea#BoxScroll > QWidget > QWidget, QWidget#SubwindowBodyHost { background: transparent; }
QScrollArea { border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0 2px 0; }
QScrollBar::handle:vertical { background: rgba(0,0,0,0.22); border-radius: 3px; min-height: 24px; margin: 0 2px 0 1px; }
QScrollBar::handle:vertical:hover { background: rgba(0,0,0,0.36); }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }

QLabel#OverlayTitle, QLabel#WindowTitle { font-size: 14px; font-weight: 700; }
QLabel#SectionTitle { font-weight: 700; }
QLabel#CardCaption { font-size: 11px; font-weight: 700; color: rgba(0,0,0,0.55); letter-spacing: 0.4px; }
QLabel#MutedSmall { font-size: 11px; color: rgba(0,0,0,0.55); }
QLabel#MutedText, QLabel#BoxText[placeholder="true"] { color: rgba(0,0,0,0.45); }
QLabel#StatusLine { font-size: 12px; color: rgba(0,0,0,0.6); }
QLabel#SpeakerLabel { font-size: 11px; font-weight: 700; color: rgba(46,160,67,0.85); }
QLabel#SpeakerLabel[speaker="interviewer"] { color: rgba(37,99,235,0.85); }
QLabel#NoticeTitle { font-weight: 700; }
QLabel#PreviewLabel { font-size: 12px; font-weight: 600; }
QLabel#BodyPlaceholder { color: rgba(0,0,0,0.45); }

QFrame#Notice, QFrame#PromptEditor, QFrame#TranscriptCard, QFrame#Box {
    background: rgba(255,255,255,0.55); border: 1px solid rgba(0,0,0,0.08); border-radius: 12px; }
QFrame#ScreenshotPreview { background: rgba(255,255,255,0.7); border: 1px solid rgba(0,0,0,0.08); border-radius: 10px; }
QFrame#AdditionalQuestionInput { background: rgba(255,255,255,0.85); border: 1px solid rgba(0,0,0,0.10); border-radius: 12px; }
QFrame#Divider { background: rgba(0,0,0,0.10); border: none; }

QPlainTextEdit#PromptField { background: rgba(255,255,255,0.9); border: 1px solid rgba(0,0,0,0.12);
    border-radius: 9px; padding: 2px 4px; selection-background-color: rgba(37,99,235,0.28); }
QPlainTextEdit#PromptField:focus { border: 1px solid rgba(37,99,235,0.7); }
QLineEdit#FollowUpField { background: transparent; border: none; padding: 4px 0; selection-background-color: rgba(37,99,235,0.28); }

QToolTip { background: #202328; color: white; border: none; padding: 4px 7px; border-radius: 6px; font-size: 12px; }
QMenu { background: #fbfbfc; border: 1px solid rgba(0,0,0,0.14); border-radius: 10px; padding: 4px; }
QMenu::item { padding: 7px 18px 7px 12px; border-radius: 7px; }
QMenu::item:selected { background: rgba(0,0,0,0.07); }
QMenu::indicator { width: 16px; height: 16px; }

/* ---- subwindow screens: settings, tuning, speech output, sources, profile, hotkeys ---- */
QWidget#ScrollColumnContent, QWidget#ExpandableContent { background: transparent; }
QLabel#BodyTitle { font-size: 14px; font-weight: 700; }
QLabel#BoldText { font-weight: 700; }
QLabel#RowTitle { font-weight: 600; }
QLabel#NoteText { color: rgba(0,0,0,0.62); }
QLabel#SectionCaption { font-size: 11px; font-weight: 700; color: rgba(0,0,0,0.55); letter-spacing: 0.4px; }
QLabel#SectionStatus { font-size: 11px; font-weight: 600; color: rgba(0,0,0,0.55); }
QLabel#AnswerHeader { font-size: 12px; font-weight: 700; color: rgba(0,0,0,0.62); letter-spacing: 0.5px; }
QLabel#CountText, QLabel#MeterValue { font-size: 12px; font-weight: 600; color: rgba(0,0,0,0.55); }
QLabel#MeterLabel { font-size: 12px; }
QLabel#SaveStatus { font-size: 12px; color: rgba(0,0,0,0.55); }
QLabel#SaveStatus[saved="true"] { color: #2ea043; font-weight: 600; }
QLabel#ErrorText { color: #b00020; font-weight: 700; }
QLabel#InfoLabel { color: rgba(0,0,0,0.55); }
QLabel#InfoValue, QLabel#SliderValue { font-weight: 600; }
QLabel#StepperValue { background: rgba(255,255,255,0.85); border: 1px solid rgba(0,0,0,0.12); border-radius: 8px; font-weight: 600; }
QFrame#HotkeyField { background: rgba(255,255,255,0.75); border: 1px solid rgba(0,0,0,0.12); border-radius: 8px; }
QFrame#HotkeyField[recording="true"] { border: 1px solid rgba(37,99,235,0.75); }
QLabel#HotkeyText { font-weight: 600; }
QLabel#HotkeyText[recording="true"] { color: #2563eb; }

QFrame#SettingsSection, QFrame#ExpandableBlock, QFrame#SubwindowBox {
    background: rgba(255,255,255,0.55); border: 1px solid rgba(0,0,0,0.08); border-radius: 12px; }
QPlainTextEdit#SubwindowBoxText { background: transparent; border: none; selection-background-color: rgba(37,99,235,0.28); }
QPlainTextEdit#SubwindowBoxText[placeholder="true"] { color: rgba(0,0,0,0.45); }
QFrame#ChoicePopup { background: #fbfbfc; border: 1px solid rgba(0,0,0,0.18); }
QListWidget#ChoiceList { background: transparent; border: none; outline: none; }
QListView#VoiceListView { background: rgba(255,255,255,0.5); border: 1px solid rgba(0,0,0,0.08); border-radius: 10px; outline: none; }
QListWidget#PastConversations { background: rgba(255,255,255,0.55); border: 1px solid rgba(0,0,0,0.08); border-radius: 12px;
    outline: none; padding: 4px; }
QListWidget#PastConversations::item { padding: 5px 6px; border-radius: 7px; color: #20242c; }
QListWidget#PastConversations::item:selected { background: rgba(37,99,235,0.16); color: #20242c; }
QLineEdit#UrlField, QLineEdit#VoiceFilter { background: rgba(255,255,255,0.9); border: 1px solid rgba(0,0,0,0.16);
    border-radius: 9px; padding: 6px 8px; selection-background-color: rgba(37,99,235,0.28); }
QLineEdit#UrlField:focus, QLineEdit#VoiceFilter:focus { border: 1px solid rgba(37,99,235,0.7); }
QSlider#StepSlider { min-height: 22px; }
QSlider#StepSlider::groove:horizontal { height: 4px; background: rgba(0,0,0,0.12); border-radius: 2px; }
QSlider#StepSlider::sub-page:horizontal { background: #20242c; border-radius: 2px; }
QSlider#StepSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0; border-radius: 8px;
    background: white; border: 1px solid rgba(0,0,0,0.28); }
QSlider#StepSlider::handle:horizontal:hover, QSlider#StepSlider::handle:horizontal:pressed { border: 1px solid rgba(0,0,0,0.5); }
QSlider#StepSlider::handle:horizontal:focus { border: 2px solid #2563eb; }
)");
}

}  // namespace tarvex::theme
