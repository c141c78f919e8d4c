#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <string>

#include "linkwork/asio_layer.hpp"

namespace linkwork {

// TCP client transport: connects within the transport timeout, with no-delay and keep-alive on,
// and closes with a half-close. Holders normally get it from IoLayer::createFromURI.
class TcpSocketIO : public ASIOLayer<boost::asio::ip::tcp::socket> {
  public:
    TcpSocketIO(std::string host, std::uint16_t port);
    ~TcpSocketIO() override;

    bool supportsPlainTransfer() const override { return true; }

    bool setNoDelay(bool on);
    bool setKeepAlive(bool on);

    const std::string& getHost() const { return host; }
    std::uint16_t getPort() const { return port; }

  protected:
    bool doOpen() override;
    void doClose() override;

  private:
    template <typename Option>
    bool setSocketOption(const Option& option, const char* word, bool on);

    std::string host;
    std::uint16_t port;
};

}  // namespace linkwork
