#pragma once

#include <QString>

// The session's status and error lines, exactly as the user sees them.
namespace tarvex::interview_texts {

inline const QString kReady = QStringLiteral("Готово");
inline const QString kListening = QStringLiteral("Слушаю…");
inline const QString kListeningMic = QStringLiteral("Слушаю (микрофон)");
inline const QString kListeningBoth = QStringLiteral("Слушаю (system audio + микрофон)");
inline const QString kReconnecting = QStringLiteral("Переподключение…");
inline const QString kStopped = QStringLiteral("Остановлено");
inline const QString kDictationStarted = QStringLiteral("Диктовка запущена");
inline const QString kTextPasted = QStringLiteral("Текст вставлен в активное приложение");
inline const QString kTextCopied = QStringLiteral("Текст скопирован в буфер обмена");
inline const QString kError = QStringLiteral("Ошибка");
inline const QString kPreparingAnswer = QStringLiteral("Готовлю подсказку…");
inline const QString kNotEnoughContext = QStringLiteral("Недостаточно контекста для подсказки");
inline const QString kWaitForQuestion =
    QStringLiteral("Сначала дождитесь фразы интервьюера или добавьте уточнение");
inline const QString kNoConnection = QStringLiteral("Нет соединения с сервером");
inline const QString kStartInterviewFirst = QStringLiteral("Сначала запустите интервью");
inline const QString kCaptureInterviewOnly =
    QStringLiteral("Ctrl+E: доступно только в режиме интервью");
inline const QString kCaptureStartInterviewFirst =
    QStringLiteral("Ctrl+E: сначала запустите интервью");
inline const QString kCaptureNoConnection =
    QStringLiteral("Ctrl+E: нет соединения с сервером (подключение WS)");
inline const QString kCaptureSendingPrefix = QStringLiteral("Ctrl+E: захват ~");
inline const QString kCaptureSendingSuffix = QStringLiteral("KB, отправляю в GPT…");
inline const QString kSmartCaptureFailed =
    QStringLiteral("Smart capture: не удалось сделать захват области экрана");
inline const QString kSmartCaptureSendFailed =
    QStringLiteral("Smart capture: не удалось отправить захват области экрана");
inline const QString kCaptureExcluded = QStringLiteral("Ок: окно исключено из screen capture");
inline const QString kCaptureNotExcluded =
    QStringLiteral("Внимание: окно НЕ исключено из screen capture");
inline const QString kCaptureVerifyUnsupported =
    QStringLiteral("Verify: нет поддержки (не применён patch скрипт)");

inline const QString kSignInRequired = QStringLiteral("Требуется вход. Откройте Профиль → Войти.");
inline const QString kSignInExpired =
    QStringLiteral("Вход истёк или отозван. Откройте Профиль → Войти.");
inline const QString kSystemAudioUnavailable =
    QStringLiteral("System audio недоступен, используем микрофон");
inline const QString kActionFailedPrefix = QStringLiteral("Не удалось выполнить действие: ");
inline const QString kConnectFailedPrefix = QStringLiteral("Не удалось подключиться: ");
inline const QString kDictationFailedPrefix = QStringLiteral("Не удалось запустить диктовку: ");
inline const QString kMicFailedPrefix = QStringLiteral("Не удалось запустить микрофон: ");

// Attachments.
inline const QString kExtractingPdf = QStringLiteral("Извлекаю текст из PDF…");
inline const QString kEmptyPdf = QStringLiteral("Пустой PDF");
inline const QString kPdfTooLarge = QStringLiteral("PDF слишком большой (лимит ~12MB)");
inline const QString kPdfFailedPrefix = QStringLiteral("Не удалось обработать PDF (HTTP ");
inline const QString kBadServerReply = QStringLiteral("Некорректный ответ сервера");
inline const QString kEmptyExtractedText = QStringLiteral("Пустой текст после извлечения");
inline const QString kResumeAttached = QStringLiteral("Резюме прикреплено");
inline const QString kFileNotFound = QStringLiteral("Файл не найден");
inline const QString kErrorPrefix = QStringLiteral("Ошибка: ");
inline const QString kLoadingJob = QStringLiteral("Загружаю текст вакансии…");
inline const QString kJobFailedPrefix = QStringLiteral("Не удалось извлечь текст вакансии (HTTP ");
inline const QString kJobAttached = QStringLiteral("Вакансия прикреплена");
inline const QString kResumeDetached = QStringLiteral("Резюме откреплено");
inline const QString kJobDetached = QStringLiteral("Вакансия откреплена");

// Replaces the user's prompt whenever a screen capture goes with an answer request.
inline const QString kScreenshotInstruction = QStringLiteral(
    "Ты отвечаешь от лица кандидата на техническом интервью.\n"
    "\n"
    "Запрещено:\n"
    "- описывать план/намерение (например: \"Я перепишу...\", \"Сначала сделаю...\");\n"
    "- предлагать \"начну с...\" без результата.\n"
    "Нужно: сразу выдать конечную реализацию.\n"
    "\n"
    "Тебе передан захват области экрана вокруг курсора мыши (там код/задача). Извлеки из "
    "изображения нужный код/условие и реши задачу.\n"
    "\n"
    "Если в диалоге интервьюер просит \"исправить/сделать так/переделать\" — это запрос на "
    "правки к коду на захвате области экрана. Внеси изменения строго по требованию и выдай "
    "конечный обновлённый код.\n"
    "\n"
    "Требования к ответу:\n"
    "1) СРАЗУ выдай рабочий, полный код (как минимум: целиком файл/класс/функция), в корректном "
    "синтаксисе.\n"
    "2) Код должен реализовывать требуемое поведение; если нужно — покажи diff/замены, но "
    "сначала полный конечный код.\n"
    "3) После кода — максимум 3 коротких пункта с пояснением и edge-cases.\n"
    "4) Не задавай вопросов.\n");

}  // namespace tarvex::interview_texts
