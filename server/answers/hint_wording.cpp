#include "server/answers/hint_wording.h"

namespace tarvex::server::hint {

const Phrases& phrasesFor(Lang lang) {
    static constexpr Phrases kEnglish{
        u"Offline hint (no language model):",
        u"No question from the interviewer yet.",
        u"From your résumé, talk about:",
        u"Connect it to the job posting:",
        u"No question to match yet; a strong answer usually goes like this:",
        u"No résumé text was given; shape the answer like this:",
        u"No résumé line matches this question; shape the answer like this:",
    };
    static constexpr Phrases kRussian{
        u"Офлайн-подсказка (без языковой модели):",
        u"Интервьюер ещё не задал вопрос.",
        u"Из вашего резюме стоит упомянуть:",
        u"Свяжите ответ с вакансией:",
        u"Вопроса пока нет; сильный ответ обычно строится так:",
        u"Резюме не передано; постройте ответ так:",
        u"В резюме нет строк по этому вопросу; постройте ответ так:",
    };
    return lang == Lang::Russian ? kRussian : kEnglish;
}

Advice adviceFor(Kind kind, Lang lang) {
    const bool ru = lang == Lang::Russian;
    switch (kind) {
        case Kind::Behavioural:
            if (ru)
                return {{u"Ситуация: опишите контекст в одном-двух предложениях.",
                         u"Задача: за что отвечали именно вы.",
                         u"Действия: что вы сделали сами, по шагам.",
                         u"Результат: чем всё закончилось, по возможности в цифрах, и какой "
                         u"вывод вы сделали."},
                        u"Расскажите по STAR: ситуация, задача, действия, результат — по одному "
                        u"предложению."};
            return {{u"Situation: set the scene in one or two sentences.",
                     u"Task: what you were responsible for.",
                     u"Action: what you did yourself, step by step.",
                     u"Result: the outcome, in numbers if you can, and what you learned."},
                    u"Tell it as STAR: situation, task, action, result, one sentence each."};
        case Kind::Motivation:
            if (ru)
                return {{u"Назовите две-три конкретные вещи в компании, продукте или команде, "
                         u"которые вас привлекают.",
                         u"Свяжите каждую с вашим опытом и с тем, чем хотите заниматься дальше.",
                         u"Закончите тем, что вы принесёте в эту роль в первые месяцы."},
                        u"Назовите одну конкретную причину интереса и свяжите её с вашим "
                        u"опытом."};
            return {{u"Name two or three specific things about the company, product or team "
                     u"that draw you.",
                     u"Link each one to your experience and to what you want to do next.",
                     u"End with what you would bring to the role in the first months."},
                    u"Name one specific thing that draws you and link it to your experience."};
        case Kind::StrengthsWeaknesses:
            if (ru)
                return {{u"Сильная сторона: выберите важную для этой роли и подкрепите коротким "
                         u"примером (ситуация, действия, результат).",
                         u"Слабая сторона: назовите настоящую, но не ключевую для роли, и "
                         u"расскажите, как вы над ней работаете.",
                         u"Будьте честны и закончите тем, что уже улучшилось."},
                        u"Одна реальная сильная сторона с примером; одна слабая сторона и как вы "
                        u"её исправляете."};
            return {{u"Strength: pick one that matters for this role and prove it with a short "
                     u"example (situation, action, result).",
                     u"Weakness: name a real one that is not core to the role and say what you "
                     u"are doing about it.",
                     u"Stay honest and end on the progress you have made."},
                    u"One real strength with a short example; one real weakness and how you are "
                    u"improving it."};
        case Kind::Salary:
            if (ru)
                return {{u"Назовите обоснованную вилку, а не одну цифру, исходя из рынка для этой "
                         u"роли и региона.",
                         u"Скажите, что для вас важен весь пакет (бонусы, опционы, льготы, рост), "
                         u"поэтому в пределах вилки вы гибки.",
                         u"Если говорить рано, спросите, какой бюджет заложен на эту позицию."},
                        u"Назовите обоснованную вилку и скажите, что гибки с учётом всего "
                        u"пакета."};
            return {{u"Give a researched range, not a single figure, based on the market for "
                     u"this role and location.",
                     u"Say the whole package matters (bonus, equity, benefits, growth), so you "
                     u"are flexible within the range.",
                     u"If it is too early to say, ask what range is budgeted for the role."},
                    u"Give a researched range and say you are flexible on the whole package."};
        case Kind::Technical:
            if (ru)
                return {{u"Переформулируйте задачу и уточните ограничения (нагрузка, задержки, "
                         u"объём данных).",
                         u"Начните с простого рабочего решения, затем улучшите его и назовите "
                         u"компромиссы.",
                         u"Упомяните, где применяли это на практике и каким был результат."},
                        u"Сначала простое решение, затем один компромисс и один пример из "
                        u"практики."};
            return {{u"Restate the problem and ask about constraints (scale, latency, data size).",
                     u"Start with a simple working approach, then improve it and name the "
                     u"trade-offs.",
                     u"Mention where you used it in practice and what the result was."},
                    u"Give the simple approach first, then one trade-off and one real use."};
        case Kind::General:
            break;
    }
    if (ru)
        return {{u"Ответьте на вопрос прямо в первом предложении.",
                 u"Подкрепите одним конкретным примером: ситуация, задача, действия, результат.",
                 u"Закончите связью с этой ролью."},
                u"Ответьте прямо и приведите один конкретный пример (ситуация, задача, действия, "
                u"результат)."};
    return {{u"Answer the question directly in the first sentence.",
             u"Back it with one concrete example: situation, task, action, result.",
             u"Finish by linking it to this role."},
            u"Answer directly, then give one concrete example (situation, task, action, "
            u"result)."};
}

}  // namespace tarvex::server::hint
