#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "protocol/printer_protocol.hpp"

namespace vestra_fuzz {

// A framing protocol whose device answers with the fuzz input, past the framing: every command
// is validated and serialised as on the wire, and its answer is the command's own echo followed
// by the next piece of the script (a length byte, then that many bytes: the result byte and the
// data). So the answer readers behind the facade, not the framing, see the outside bytes. Once
// the script is spent every command goes unanswered (-1), which ends any loop of the driver.
class AnswerScriptProtocol : public vestra::PrinterProtocol {
  public:
    AnswerScriptProtocol(const std::uint8_t* script, std::size_t size);

    std::int32_t exchange(const vestra::BaseCommand& command,
                          vestra::ExchangeContext& context) override;

    // Commands answered so far.
    std::size_t answered() const { return answered_; }

  protected:
    bool doConnect() override;

  private:
    const std::uint8_t* script_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::size_t answered_ = 0;
};

// A protocol over `data`, connected, for one fuzz input.
std::unique_ptr<AnswerScriptProtocol> answerScript(const std::uint8_t* data, std::size_t size);

}  // namespace vestra_fuzz
