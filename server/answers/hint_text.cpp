#include "server/answers/hint_text.h"

#include <algorithm>

namespace tarvex::server::hint {

namespace {

constexpr qsizetype kStemLength = 5;
constexpr qsizetype kMinStemBeforeTruncation = 3;

}  // namespace

bool isBulletGlyph(QChar c) {
    switch (c.unicode()) {
        case u'\u2022':  // •
        case u'\u25CF':  // ●
        case u'\u25AA':  // ▪
        case u'\u25A0':  // ■
        case u'\u25E6':  // ◦
        case u'\u25BA':  // ►
        case u'\u25B8':  // ▸
        case u'\u2023':  // ‣
        case u'\u2043':  // ⁃
        case u'\u27A2':  // ➢
        case u'\u2713':  // ✓
        case u'\u2714':  // ✔
            return true;
        default:
            return false;
    }
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029' || c == u'\f' || c == u'\v';
}

QString sanitized(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* w = begin;
    bool pendingSpace = false;
    const auto append = [&](QChar c) {
        if (pendingSpace && w != begin) *w++ = u' ';
        pendingSpace = false;
        *w++ = c;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            append(c);
            *w++ = text[++i];
        } else if (c.isSurrogate() || c == u'\uFEFF') {
            continue;
        } else if (c.unicode() < 0x80 ? c.unicode() <= u' ' || c.unicode() == 0x7F
                                      : c.isSpace() || c.category() == QChar::Other_Control) {
            pendingSpace = true;
        } else {
            append(c);
        }
    }
    out.truncate(w - begin);
    return out;
}

QString clippedTail(const QString& text, qsizetype max) {
    if (text.size() <= max) return text;
    qsizetype cut = text.size() - (max - 1);
    if (text[cut].isLowSurrogate()) ++cut;
    const qsizetype space = text.indexOf(u' ', cut);
    if (space >= 0 && space - cut < 40 && space + 1 < text.size()) cut = space + 1;
    return u'\u2026' + text.mid(cut);
}

QString clippedHead(const QString& text, qsizetype max) {
    if (text.size() <= max) return text;
    qsizetype cut = max - 1;
    if (text[cut - 1].isHighSurrogate()) --cut;
    const qsizetype space = text.lastIndexOf(u' ', cut);
    if (space > 0 && cut - space < 40) cut = space;
    return text.left(cut) + u'\u2026';
}

QString spacedWords(QStringView text) {
    QString out(1, u' ');
    forEachWord(text, [&](const QString& word) {
        out += word;
        out += u' ';
    });
    return out;
}

bool containsAny(const QString& spaced, std::initializer_list<QStringView> phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](QStringView p) { return spaced.contains(p); });
}

const QSet<QString>& stopWords() {
    static const QSet<QString> words = [] {
        // Space-separated: English, then Russian, each followed by the words nearly every
        // résumé line could share with a question.
        static constexpr QStringView kWords =
            u"a about above after again against all also am an and any anything are as at be "
            u"because been before being below between both but by can could did do does doing "
            u"done down during each else ever every example few for from further get give go "
            u"going got had has have having he her here hers him his how if in into is it its "
            u"just kind know let like maybe me more most much must my myself no nor not now of "
            u"off ok okay on once one only or other our ours out over own please question really "
            u"right same say see share she should so some something sort such sure talk tell than "
            u"thank thanks that the their them then there these they thing things think this "
            u"those through time to too uh um under until up us very walk want was we well were "
            u"what when where which while who whom why will with would yeah yes you your yours "
            u"yourself describe explain within without across around among upon via per onto "
            u"toward towards since though although however yet still even able way ways lot lots "
            u"situation experience experienced experiences work worked working "
            u"works year years а без более внутри между около после перед нужно надо свою свои "
            u"своих какую каком которая которой которых случае случай ситуации ситуацию ситуация "
            u"бы был была были было быть в вам вас ваш ваша ваше "
            u"вашего вашей вашем ваши вами ведь во вопрос вот все всегда всего всех вы где да "
            u"даже для до его ее ей если есть еще же за здесь и из или им их к как какая какие "
            u"каким каких какой когда который которые кто ли мне много может можете можно мой мы "
            u"на над нам нас не него нет ни но ну о об он она они опишите опиши от очень по под "
            u"пожалуйста почему при приведите приведи пример про расскажите расскажи раз с себе "
            u"себя свой своей своем со так также там тебя то того тоже только тот ты у уже хорошо "
            u"чем через что чтобы эта эти это этого этой этом этот я скажите объясните опыт опыта "
            u"опыте опытом работа работе работой работы работал работала работали год года лет ";
        QSet<QString> set;
        for (QStringView w : kWords.split(u' ', Qt::SkipEmptyParts)) set.insert(w.toString());
        return set;
    }();
    return words;
}

namespace {

bool stripSuffix(QString& word, std::initializer_list<QStringView> suffixes) {
    for (QStringView s : suffixes) {
        if (word.size() - s.size() >= kMinStemBeforeTruncation && word.endsWith(s)) {
            word.chop(s.size());
            return true;
        }
    }
    return false;
}

}  // namespace

QString stemOf(const QString& word) {
    if (!std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); })) return word;
    QString stem = word;
    if (stem.front().script() == QChar::Script_Cyrillic) {
        stripSuffix(stem,
                    {u"ями", u"ами", u"ого", u"его", u"ому", u"ему", u"ыми", u"ими", u"ой", u"ей",
                     u"ом",  u"ем",  u"ам",  u"ям",  u"ах",  u"ях",  u"ую",  u"юю",  u"ая", u"яя",
                     u"ое",  u"ее",  u"ые",  u"ие",  u"ый",  u"ий",  u"ов",  u"ев",  u"ть", u"а",
                     u"я",   u"о",   u"е",   u"ы",   u"и",   u"у",   u"ю",   u"ь",   u"й"});
    } else {
        for (int pass = 0; pass < 2; ++pass) {
            if (!stripSuffix(stem,
                             {u"ship", u"ings", u"ing", u"ers", u"er", u"ed", u"es", u"ly", u"s"}))
                break;
        }
    }
    stem.truncate(kStemLength);
    return stem;
}

}  // namespace tarvex::server::hint
