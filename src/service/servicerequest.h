#pragma once

#include "core/endpoints.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QNetworkRequest>
#include <QString>
#include <QStringView>

class QNetworkAccessManager;
class QNetworkReply;

// A request to the prediction service's API at the path, carrying the key: the service's
// TLS settings, and redirects kept on the service's own origin so that the key never
// travels to another host. Every request of the service's clients starts here.
QNetworkRequest ServiceRequest(const Endpoints& endpoints, const QString& path,
                               const QString& apiKey);

// A header value with line breaks and other control characters removed: they would end
// the header and start another one of the value's making.
QByteArray HeaderSafe(const QString& value);

// Whether an identifier the service gave (a prediction's, a file's) may go into a request
// path: 1 to 128 ASCII letters, digits, '-' and '_'. The service's own identifiers are
// of that kind; anything else ("..", '/', '?', '%', spaces) could point the request, and
// the key it carries, at another resource, so it is refused before any request is made.
bool IsSafeServiceId(QStringView id);

// A request body that the HTTP layer can read once only. Qt's HTTP layer sends a request
// again by itself when the connection drops before the answer (up to three times); it
// does so by rewinding the body. This body cannot be rewound, so the reply fails with
// QNetworkReply::ContentReSendError instead, and a POST that creates something paid for
// is never sent twice without the program knowing.
class OneShotBody final : public QIODevice {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OneShotBody)

public:
    explicit OneShotBody(QByteArray body, QObject* parent = nullptr);

    qint64 size() const override { return m_body.size(); }
    bool reset() override { return false; }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_body;
};

// A file as an upload part's body, read once only, for the same reason as OneShotBody:
// the multipart body cannot be rewound, so a dropped upload fails instead of being sent
// again.
class OneShotFile final : public QFile {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OneShotFile)

public:
    using QFile::QFile;

    bool reset() override { return false; }
    bool seek(qint64 position) override;
};

// Prepares a POST request for a body that must not be sent twice: the HTTP layer is told
// not to keep a copy of the body (it would rewind that copy), and the body's length is
// declared up front when given (a multipart body's length is declared by the HTTP layer).
void SendBodyOnce(QNetworkRequest& request, qint64 bodySize = -1);

// POSTs the body once only (see OneShotBody) and notes on the reply when the whole body
// has gone out (RequestBodySent). The body belongs to the reply.
QNetworkReply* PostOnce(QNetworkAccessManager& manager, QNetworkRequest request,
                        const QByteArray& body);

// Notes on the reply when the last byte of its request body has been handed to the
// connection; PostOnce does it itself. Handed over is not yet received: a body the
// service stopped reading half-way may count as sent, which errs on the side of "may
// have reached the service".
void TrackRequestBody(QNetworkReply* reply);
// Whether the whole request body of a reply tracked by TrackRequestBody went out.
bool RequestBodySent(const QNetworkReply* reply);

// Whether a request that did not come back with a clear answer may nevertheless have
// reached the service and done its work: its whole body went out, and then the
// connection dropped or timed out (no answer: answered false), or the service answered
// with a server error (5xx). A create in that state may have made a prediction whose
// answer was lost; one whose body never went out all the way cannot have.
bool MayHaveReachedService(bool bodySent, bool answered, int httpStatus);
