/*
 * Fetches an address through one client shared by every call. A failed transfer becomes a message
 * to the operator and a default result. Otherwise the body is decoded and the status, content type
 * and coding are kept, which describe() spells out for messages.
 */
#include "WebText.h"

#include "Ui.h"

WebTextClient& HTTP1()
{
    // Built on first use and kept for the rest of the run.
    static WebTextClient client;
    return client;
}

WebText FetchWebText(const std::string& address)
{
    WebAnswer answer = HTTP1().get(address);
    if (!answer.received) {
        // A closing full stop of the reason is not doubled before ".  Update aborted.".
        std::string why = answer.error;
        if (!why.empty() && why.back() == '.') why.pop_back();
        ui().showMessage("Error: " + why + ".  Update aborted.");
        return {};
    }
    return {true, answer.status, DecodeWebText(std::move(answer.body)), std::move(answer.contentType),
            std::move(answer.contentEncoding)};
}

std::string WebText::describe() const
{
    std::string what = "HTTP status " + std::to_string(status);
    if (!contentType.empty()) what += ", " + contentType;
    if (!contentEncoding.empty()) what += ", coded as " + contentEncoding;
    if (text.empty()) what += ", empty";
    return what;
}

UTF8String GetWebText(const std::string& address)
{
    return FetchWebText(address).text;
}
