#include "service/predictionanswer.h"

#include "service/replicateclient.h"
#include "service/servicerequest.h"
#include "subtitles/textbytes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

// QJsonDocument refuses input nested deeper than its limit (1024 levels) as a parse error,
// without recursing further, so a hostile answer only ever reads as "not an object".

CreateAnswer ParseCreateAnswer(const QString& body)
{
    CreateAnswer answer;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject())
        return answer;
    const QJsonObject object = document.object();
    QString value;
    if (TryGetJsonString(object, QStringLiteral("status"), value))
        answer.status = AsciiLowerCase(value);
    if (TryGetJsonString(object, QStringLiteral("id"), value))
        answer.id = value;
    return answer;
}

PredictionAnswer ParsePredictionAnswer(const QString& answer)
{
    PredictionAnswer parsed;
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8());
    if (!document.isObject())
        return parsed;
    const QJsonObject object = document.object();
    parsed.hasStatus = TryGetJsonString(object, QStringLiteral("status"), parsed.status) &&
                       !parsed.status.isEmpty();
    TryGetJsonString(object, QStringLiteral("error"), parsed.error);
    const QJsonValue output = object.value(QStringLiteral("output"));
    if (output.isObject())
        parsed.hasSubtitles =
            TryGetJsonString(output.toObject(), QStringLiteral("subtitles"), parsed.subtitles);
    return parsed;
}

PredictionReading ReadPredictionAnswer(const QString& answer, SubtitleFormat format)
{
    PredictionReading reading;
    reading.format = format;
    reading.answer = ParsePredictionAnswer(answer);
    if (reading.answer.status == QLatin1String("succeeded") && reading.answer.hasSubtitles) {
        // The model's subtitles are not in the standard form that players read.
        SubtitleConversion standard =
            ConvertSubtitles(reading.answer.subtitles, format, format, true);
        reading.standard = standard.text.has_value();
        reading.subtitles = reading.standard ? std::move(*standard.text) : reading.answer.subtitles;
        // The job goes on with the subtitles it shows; the delivered ones are not kept twice.
        reading.answer.subtitles.clear();
    }
    return reading;
}

namespace {

// The longest status text quoted in a reason.
constexpr qsizetype kMaxQuotedStatus = 32;

// A character shown as an escape rather than as itself: it would break the line, hide
// text or reorder what follows.
bool shownEscaped(char32_t codePoint)
{
    if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f))
        return true;
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Other_Format || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph || category == QChar::Other_Surrogate ||
           category == QChar::Other_PrivateUse || category == QChar::Other_NotAssigned;
}

void appendShown(QString& out, char32_t codePoint)
{
    switch (codePoint) {
    case '\n':
        out += QLatin1String("\\n");
        return;
    case '\r':
        out += QLatin1String("\\r");
        return;
    case '\t':
        out += QLatin1String("\\t");
        return;
    case '\\':
        out += QLatin1String("\\\\");
        return;
    default:
        break;
    }
    if (codePoint < 0x80 && shownEscaped(codePoint)) {
        out += QStringLiteral("\\x%1").arg(uint(codePoint), 2, 16, QLatin1Char('0'));
    } else if (shownEscaped(codePoint)) {
        out += QStringLiteral("\\u{%1}").arg(uint(codePoint), 4, 16, QLatin1Char('0'));
    } else {
        out += QString::fromUcs4(&codePoint, 1);
    }
}

// The excerpt of an answer's first characters; more: the answer goes on after them.
QString excerptOf(const QString& head, bool more)
{
    const QList<uint> codePoints = head.toUcs4();
    QString out;
    qsizetype shown = 0;
    for (const uint codePoint : codePoints) {
        if (shown == kAnswerExcerptCharacters)
            break;
        appendShown(out, char32_t(codePoint));
        ++shown;
    }
    if (more || shown < codePoints.size())
        out += QChar(0x2026);
    return out;
}

AnswerCheck notAPrediction(AnswerProblem problem, QString reason, QString excerpt)
{
    AnswerCheck check;
    check.problem = problem;
    check.reason = std::move(reason);
    check.excerpt = std::move(excerpt);
    return check;
}

} // namespace

bool IsKnownPredictionStatus(QStringView status)
{
    static const char* const known[] = {"starting", "processing", "succeeded",
                                        "failed",   "canceled",   "aborted"};
    for (const char* name : known)
        if (status.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString AnswerExcerpt(const QByteArray& body)
{
    // A character takes at most 4 bytes: this much decodes to enough characters, and
    // nothing more of a large answer is decoded.
    const QByteArray head = body.left(kAnswerExcerptCharacters * 4);
    return excerptOf(QString::fromUtf8(head), head.size() < body.size());
}

AnswerCheck ClassifyPredictionAnswer(const QByteArray& body)
{
    if (body.size() > kMaxPredictionAnswerBytes)
        return notAPrediction(AnswerProblem::TooLarge,
                              QStringLiteral("the answer is larger than 64 MB"),
                              AnswerExcerpt(body));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // Nested too deeply for the reader is still JSON, but not a prediction's shape.
        if (error.error == QJsonParseError::DeepNesting)
            return notAPrediction(AnswerProblem::WrongShape,
                                  QStringLiteral("the answer is nested too deeply"),
                                  AnswerExcerpt(body));
        return notAPrediction(AnswerProblem::NotJson, QStringLiteral("the answer is not JSON"),
                              AnswerExcerpt(body));
    }
    if (!document.isObject())
        return notAPrediction(AnswerProblem::WrongShape,
                              QStringLiteral("the answer is not a JSON object"),
                              AnswerExcerpt(body));
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty())
        return notAPrediction(AnswerProblem::WrongShape,
                              QStringLiteral("the answer has no prediction id"),
                              AnswerExcerpt(body));
    if (!IsSafeServiceId(id.toString()))
        return notAPrediction(AnswerProblem::WrongShape,
                              QStringLiteral("the answer's id is not a service identifier"),
                              AnswerExcerpt(body));
    const QJsonValue status = object.value(QStringLiteral("status"));
    if (!status.isString() || status.toString().isEmpty())
        return notAPrediction(AnswerProblem::WrongShape, QStringLiteral("the answer has no status"),
                              AnswerExcerpt(body));
    if (!IsKnownPredictionStatus(status.toString())) {
        QString quoted;
        const QString text = status.toString();
        for (const uint codePoint : text.left(kMaxQuotedStatus).toUcs4())
            appendShown(quoted, char32_t(codePoint));
        if (text.size() > kMaxQuotedStatus)
            quoted += QChar(0x2026);
        return notAPrediction(AnswerProblem::UnknownStatus,
                              QStringLiteral("the answer has an unknown status \"%1\"").arg(quoted),
                              AnswerExcerpt(body));
    }
    return {};
}

AnswerCheck ClassifyPredictionAnswer(const QString& body)
{
    // Every character is at least one byte in UTF-8: this many characters are too many
    // bytes, whatever they are, and are never converted.
    if (body.size() > kMaxPredictionAnswerBytes)
        return notAPrediction(AnswerProblem::TooLarge,
                              QStringLiteral("the answer is larger than 64 MB"),
                              excerptOf(body.left(kAnswerExcerptCharacters * 2), true));
    return ClassifyPredictionAnswer(body.toUtf8());
}
