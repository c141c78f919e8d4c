#pragma once

#include <boost/asio/serial_port.hpp>
#include <cstdint>
#include <string>

#include "linkwork/asio_layer.hpp"
#include "linkwork/serial_line_settings.hpp"

namespace linkwork {

// Serial port transport. The port is opened exclusively: other programs are kept out by the
// terminal's exclusive mode and other users of this library (root included) by a lock on the
// device file. Each line setting is applied on its own and checked; a setting the port refuses
// fails the open. The only option is "baudrate".
class SerialIO : public ASIOLayer<boost::asio::serial_port> {
  public:
    // `portName` as given in a URI; it is stored as the device file it names.
    SerialIO(const std::string& portName, std::int32_t baudRate, std::int32_t dataBits,
             StopBits stopBits, Parity parity, FlowControl flowControl);
    ~SerialIO() override;

    bool hasOption(const std::string& name) const override;
    std::int32_t getOption(const std::string& name) const override;
    void setOption(const std::string& name, std::int32_t value) override;

    const std::string& getPortName() const { return portName; }

  protected:
    bool doOpen() override;
    void doClose() override;

  private:
    // Empty on success, else the text of the first failure.
    std::string openExclusive();
    std::string applySettings();

    std::string portName;
    std::int32_t baudRate;
    std::int32_t dataBits;
    StopBits stopBits;
    Parity parity;
    FlowControl flowControl;
    bool holdsExclusiveMode = false;
};

}  // namespace linkwork
