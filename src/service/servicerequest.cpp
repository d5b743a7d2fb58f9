/*
 * Builds the requests to the prediction service and the pieces that keep a POST from going out
 * twice. ServiceRequest joins the API base and path, sets the key header through HeaderSafe, the
 * TLS settings and a same-origin redirect policy. PostOnce prepares the request with SendBodyOnce
 * and wraps the body in a forward-only OneShotBody owned by the reply. It then hooks
 * TrackRequestBody, whose reply property RequestBodySent reads back later for
 * MayHaveReachedService to combine with the answer.
 */
#include "service/servicerequest.h"

#include "core/tlsconfiguration.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstring>

namespace {

// The reply's dynamic property that says its whole request body went out.
constexpr char kBodySentProperty[] = "parlotextRequestBodySent";
constexpr qsizetype kMaxServiceIdLength = 128;

} // namespace

// Works on UTF-8 bytes; the unsigned cast keeps bytes of 0x80 and up, so non-ASCII characters
// survive whole, while e.g. "ab\r\nX: y" becomes "abX: y".
QByteArray HeaderSafe(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    bytes.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return bytes;
}

QNetworkRequest ServiceRequest(const Endpoints& endpoints, const QString& path,
                               const QString& apiKey)
{
    QNetworkRequest request(JoinUrlPath(endpoints.replicateApi, path));
    request.setRawHeader("Authorization", "Token " + HeaderSafe(apiKey));
    request.setSslConfiguration(TlsConfigurationFor(endpoints));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

bool IsSafeServiceId(QStringView id)
{
    if (id.isEmpty() || id.size() > kMaxServiceIdLength)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!safe)
            return false;
    }
    return true;
}

OneShotBody::OneShotBody(QByteArray body, QObject* parent)
    : QIODevice(parent)
    , m_body(std::move(body))
{
    // Unbuffered, as QBuffer is: the position is then exactly what was handed out.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// Staying put or moving forward, up to and including the end, is allowed; e.g. at position 5 of a
// 10-byte body, seek(3) fails and seek(10) succeeds.
bool OneShotBody::seek(qint64 position)
{
    // Forward only: going back would let the HTTP layer send the body a second time.
    if (position < pos() || position > m_body.size())
        return false;
    return QIODevice::seek(position);
}

qint64 OneShotBody::readData(char* data, qint64 maxSize)
{
    // QIODevice advances pos() after each read, so it marks the next byte to hand out; e.g. a
    // 10-byte body at 8 with maxSize 4 copies 2 bytes, and the next call returns 0 for the end.
    const qint64 left = m_body.size() - pos();
    const qint64 count = qMin(left, maxSize);
    if (count <= 0)
        return left < 0 ? -1 : 0;
    std::memcpy(data, m_body.constData() + pos(), size_t(count));
    return count;
}

bool OneShotFile::seek(qint64 position)
{
    // Only the backward check is made here; QFile::seek judges the rest.
    if (position < pos())
        return false;
    return QFile::seek(position);
}

void SendBodyOnce(QNetworkRequest& request, qint64 bodySize)
{
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    if (bodySize >= 0)
        request.setHeader(QNetworkRequest::ContentLengthHeader, bodySize);
}

QNetworkReply* PostOnce(QNetworkAccessManager& manager, QNetworkRequest request,
                        const QByteArray& body)
{
    SendBodyOnce(request, body.size());
    auto* device = new OneShotBody(body);
    QNetworkReply* reply = manager.post(request, device);
    device->setParent(reply);
    TrackRequestBody(reply);
    return reply;
}

void TrackRequestBody(QNetworkReply* reply)
{
    // The last progress report, whole body out, always comes, and before the reply ends.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [reply](qint64 sent, qint64 total) {
                         // total > 0 keeps an empty body from ever counting as sent; e.g. 120 of
                         // 120 bytes sets the property, 80 of 120 leaves it unset.
                         if (total > 0 && sent == total)
                             reply->setProperty(kBodySentProperty, true);
                     });
}

bool RequestBodySent(const QNetworkReply* reply)
{
    return reply && reply->property(kBodySentProperty).toBool();
}

bool MayHaveReachedService(bool bodySent, bool answered, int httpStatus)
{
    // E.g. body sent and no answer gives true; body sent and 503 gives true; body sent and 422
    // gives false; body not fully sent gives false whatever came back.
    return bodySent && (!answered || httpStatus >= 500);
}
