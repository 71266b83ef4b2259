#pragma once
// When a finished HTTP reply counts as an answer: a page with an error status is still an
// answer; connection, proxy and protocol failures are not, and neither is a body that ended
// before its declared length.
#include <QString>

class QNetworkReply;

// Empty when the reply is an answer; otherwise why the transfer failed.
QString TransportFailure(const QNetworkReply& reply);
