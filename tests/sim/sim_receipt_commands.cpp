// Receipt commands of the simulated device, classic and fiscal-storage forms: one open receipt
// with its running total, and a cash drawer.
#include <algorithm>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// Refusals of the receipt commands, as a device of this family numbers them.
constexpr std::uint8_t kPaymentTooSmall = 0x45;
constexpr std::uint8_t kNotEnoughCash = 0x46;
constexpr std::uint8_t kReceiptOpen = 0x4A;
constexpr std::uint8_t kReceiptClosed = 0x4B;

// The classic text field is never shorter than 40 bytes.
constexpr std::size_t kText = 40;

Answer fail(std::uint8_t code) { return Answer{code, {}}; }

std::uint64_t le(std::span<const std::uint8_t> data, std::size_t offset, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{data[offset + i]} << (8 * i);
    return v;
}

void openReceipt(DeviceState& s, std::uint8_t type, std::uint8_t operatorNumber) {
    s.receiptOpen = true;
    s.receiptType = type;
    s.receiptOperator = operatorNumber;
    s.receiptTotal = 0;
    s.documentTlvs.clear();
    s.operationTlvs.clear();
}

// Sale, buy and the returns open a receipt of their own type; storno takes a line back.
Answer itemLine(const CommandRequest& r, DeviceState& s) {
    const std::uint64_t quantity = le(r.data, 0, 5);
    const std::uint64_t price = le(r.data, 5, 5);
    if (quantity == 0) return fail(result::badParameters);
    const std::uint64_t amount = (quantity * price + 500) / 1000;
    if (r.key == 0x84) {
        if (!s.receiptOpen) return fail(kReceiptClosed);
        if (amount > s.receiptTotal) return fail(result::badParameters);
        s.receiptTotal -= amount;
    } else {
        const auto type = static_cast<std::uint8_t>(r.key - 0x80);
        if (!s.receiptOpen) openReceipt(s, type, r.operatorNumber);
        if (s.receiptType != type) return fail(kReceiptOpen);
        s.receiptTotal += amount;
    }
    return AnswerWriter().u8(r.operatorNumber).ok();
}

// Discounts and stornos of charges lower the total; charges and stornos of discounts raise it.
Answer adjustment(const CommandRequest& r, DeviceState& s) {
    if (!s.receiptOpen) return fail(kReceiptClosed);
    const std::uint64_t sum = le(r.data, 0, 5);
    const bool lowers = r.key == 0x86 || r.key == 0x8B;
    if (lowers) {
        if (sum > s.receiptTotal) return fail(result::badParameters);
        s.receiptTotal -= sum;
    } else {
        s.receiptTotal += sum;
    }
    return AnswerWriter().u8(r.operatorNumber).ok();
}

// Pays the open receipt with `paid` in all, `cash` of it in cash; false when it is not enough.
bool settle(DeviceState& s, std::uint64_t total, std::uint64_t paid, std::uint64_t cash,
            std::uint64_t& change) {
    if (paid < total) return false;
    change = paid - total;
    s.cashInDrawer += cash - std::min(cash, change);
    s.receiptOpen = false;
    s.receiptOperator = 0;
    s.receiptTotal = 0;
    ++s.documentNumber;
    return true;
}

// 0x85 and 0x8E: the sums, then the discount in hundredths of a percent.
Answer closeReceipt(const CommandRequest& r, DeviceState& s) {
    if (!s.receiptOpen) return fail(kReceiptClosed);
    const std::size_t count = r.key == 0x85 ? 4 : 16;
    std::uint64_t paid = 0;
    for (std::size_t i = 0; i < count; ++i) paid += le(r.data, 5 * i, 5);
    const auto discount = static_cast<std::int16_t>(le(r.data, 5 * count, 2));
    if (discount < -9999 || discount > 9999) return fail(result::badParameters);
    const auto base = static_cast<std::int64_t>(s.receiptTotal);
    const std::int64_t total = base - base * discount / 10000;
    std::uint64_t change = 0;
    if (!settle(s, static_cast<std::uint64_t>(total), paid, le(r.data, 0, 5), change)) {
        return fail(kPaymentTooSmall);
    }
    return AnswerWriter().u8(r.operatorNumber).le(change, 5).ok();
}

Answer cancelReceipt(const CommandRequest& r, DeviceState& s) {
    if (!s.receiptOpen) return fail(kReceiptClosed);
    const bool opener = s.receiptOperator == 0 || r.operatorNumber == s.receiptOperator;
    if (!opener) return fail(kReceiptOpen);
    s.receiptOpen = false;
    s.receiptOperator = 0;
    s.receiptTotal = 0;
    return AnswerWriter().u8(r.operatorNumber).ok();
}

Answer subTotal(const CommandRequest& r, DeviceState& s) {
    if (!s.receiptOpen) return fail(kReceiptClosed);
    return AnswerWriter().u8(r.operatorNumber).le(s.receiptTotal, 5).ok();
}

Answer openCheck(const CommandRequest& r, DeviceState& s) {
    if (s.receiptOpen) return fail(kReceiptOpen);
    // The high bit opens a correction receipt of the same type.
    const auto type = static_cast<std::uint8_t>(r.data[0] & 0x7F);
    if (type > 3) return fail(result::badParameters);
    openReceipt(s, type, r.operatorNumber);
    return AnswerWriter().u8(r.operatorNumber).ok();
}

Answer cashMove(const CommandRequest& r, DeviceState& s) {
    if (s.receiptOpen) return fail(kReceiptOpen);
    const std::uint64_t sum = le(r.data, 0, 5);
    if (r.key == 0x51) {
        if (sum > s.cashInDrawer) return fail(kNotEnoughCash);
        s.cashInDrawer -= sum;
    } else {
        s.cashInDrawer += sum;
    }
    ++s.documentNumber;
    return AnswerWriter().u8(r.operatorNumber).le(s.documentNumber, 2).ok();
}

// FF 46: operation types 1 to 4 as the fiscal data format numbers them.
Answer operateV2(const CommandRequest& r, DeviceState& s) {
    const std::uint8_t type = r.data[0];
    if (type < 1 || type > 4) return fail(result::badParameters);
    const std::uint64_t quantity = le(r.data, 1, 6);
    const std::uint64_t price = le(r.data, 7, 5);
    const std::uint64_t sum = le(r.data, 12, 5);
    if (!s.receiptOpen) openReceipt(s, static_cast<std::uint8_t>(type - 1), r.operatorNumber);
    if (s.receiptType != type - 1) return fail(kReceiptOpen);
    const bool sumGiven = sum != 0xFFFFFFFFFFULL;
    s.receiptTotal += sumGiven ? sum : (quantity * price + 500'000) / 1'000'000;
    return AnswerWriter().ok();
}

// FF 45: sixteen sums, the rounding, six tax sums and the tax system.
Answer closeFsCheckEx(const CommandRequest& r, DeviceState& s) {
    if (!s.receiptOpen) return fail(kReceiptClosed);
    std::uint64_t paid = 0;
    for (std::size_t i = 0; i < 16; ++i) paid += le(r.data, 5 * i, 5);
    std::uint64_t change = 0;
    if (!settle(s, s.receiptTotal, paid, le(r.data, 0, 5), change)) {
        return fail(kPaymentTooSmall);
    }
    ++s.receiptFdNumber;
    return AnswerWriter().le(change, 5).le(s.receiptFdNumber, 4).le(s.receiptFiscalMark, 4).ok();
}

Answer documentTlv(const CommandRequest& r, DeviceState& s) {
    s.documentTlvs.emplace_back(r.data.begin(), r.data.end());
    return AnswerWriter().ok();
}

Answer operationTlv(const CommandRequest& r, DeviceState& s) {
    if (!s.receiptOpen) return fail(kReceiptClosed);
    s.operationTlvs.emplace_back(r.data.begin(), r.data.end());
    return AnswerWriter().ok();
}

}  // namespace

void registerReceiptCommands(CommandTable& t) {
    for (std::uint16_t code = 0x80; code <= 0x84; ++code) t.add(code, {true, 15 + kText, itemLine});
    for (std::uint16_t code : {0x86, 0x87, 0x8A, 0x8B}) t.add(code, {true, 9 + kText, adjustment});
    t.add(0x85, {true, 26 + kText, closeReceipt});
    t.add(0x8E, {true, 86 + kText, closeReceipt});
    t.add(0x88, {true, 0, cancelReceipt});
    t.add(0x89, {true, 0, subTotal});
    t.add(0x8D, {true, 1, openCheck});
    t.add(0x50, {true, 5, cashMove});
    t.add(0x51, {true, 5, cashMove});
    t.add(0xFF46, {true, 26, operateV2});
    t.add(0xFF45, {true, 112, closeFsCheckEx});
    t.add(0xFF0C, {true, 0, documentTlv});
    t.add(0xFF4D, {true, 0, operationTlv});
}

}  // namespace sim
