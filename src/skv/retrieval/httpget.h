#pragma once
// Download of one address into one local file through the HTTP component,
// with the proxy modes of the user's preferences and the outcome left in
// retrieveStatus and retrieveMessage.

#include <cstdint>
#include <functional>
#include <string>

#include "skv/core/context.h"
#include "skv/core/message_log.h"
#include "skv/core/ports.h"
#include "skv/retrieval/http_component.h"

namespace skv {

struct HttpGetPorts {
    HttpComponent& http;
    Dialogs& dialogs;
    EventPump& pump;
    const Clock& clock;
    MessageLog& log;
    // The database engine's idle with the refresh-cache option.
    std::function<void()> idle;
    // Sets the caption of the progress label lblProgress.
    std::function<void(const std::string&)> setProgressCaption;
};

class HttpGet : public HttpEvents {
  public:
    // Registers itself as the component's event receiver.
    HttpGet(SkvContext& ctx, HttpGetPorts ports);
    ~HttpGet() override;
    HttpGet(const HttpGet&) = delete;
    HttpGet& operator=(const HttpGet&) = delete;

    // Fetches urlfile into locfile. retrieveStatus becomes Ok, VbError,
    // ServerError, HttpError or WinsockError; retrieveMessage is written on
    // the last three.
    void httpget(const std::string& urlfile, const std::string& locfile);

    void onTransferError(std::int16_t code, const std::string& description) override;
    void onHeader(const std::string& field, const std::string& value) override;
    void onStartTransfer() override;
    void onTransferProgress(std::int32_t bytesTransferred) override;

    // "(transferred <b> of <size> bytes at <rate> bytes per second)"
    static std::string progressCaption(std::int32_t bytes, std::int32_t expected,
                                       std::uint32_t elapsedMs);

  private:
    void prepare(const std::string& urlfile, const std::string& locfile);
    void chooseProxy();
    void transfer(const std::string& urlfile, const std::string& locfile);

    SkvContext& ctx_;
    HttpGetPorts ports_;
    bool fetchConfigured_ = false;
    std::uint32_t transferStartTick_ = 0;
};

}  // namespace skv
