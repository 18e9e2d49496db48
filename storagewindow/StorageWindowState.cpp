#include "storagewindow/StorageWindowState.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "account/Account.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"

namespace {

// Truncated toward zero. A double at or above 2^63 (which a loaded 2^63 - 1 becomes)
// has no int64 value of its own, so the range's ends stand in.
std::int64_t storedNumber(double value)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= twoTo63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -twoTo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> int64Of(const std::string& digits)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The groups of the part's matches of the key word followed by the rest of the pattern.
std::optional<std::vector<std::string>> groups(const std::string& part, const char* key, const char* rest)
{
    return StorageWindowState::capturedGroups(part, std::string(key) + rest);
}

}  // namespace

std::optional<std::vector<std::string>> StorageWindowState::capturedGroups(const std::string& text,
                                                                           const std::string& pattern)
{
    const QRegularExpression expression(QString::fromStdString(pattern));
    if (!expression.isValid())
        return std::nullopt;
    std::vector<std::string> captured;
    auto matches = expression.globalMatch(QString::fromStdString(text));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        for (int group = 1; group <= expression.captureCount(); ++group)
            captured.push_back(match.captured(group).toStdString());
    }
    return captured;
}

std::string StorageWindowState::text() const
{
    std::string text = std::string(FRAME) + ":";
    const double values[] = {frame.x(), frame.y(), frame.width(), frame.height()};
    for (std::size_t i = 0; i < std::size(values); ++i)
        text += (i ? " " : "") + std::to_string(storedNumber(values[i]));
    text += "," + std::string(TYPE) + ":" + std::string(storageViewTypeName(type));
    text += "," + std::string(SORT) + ":" + std::string(storageViewSortOrderName(sort));
    return text;
}

void StorageWindowState::apply(const std::string& text)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);

        if (const auto numbers = groups(part, FRAME, R"(:(\d+) (\d+) (\d+) (\d+))"); numbers && numbers->size() == 4) {
            // A number beyond 64 bits spoils the whole frame and ends this part.
            std::optional<std::int64_t> values[4];
            for (std::size_t i = 0; i < 4; ++i)
                values[i] = int64Of((*numbers)[i]);
            if (values[0] && values[1] && values[2] && values[3])
                frame = QRectF(double(*values[0]), double(*values[1]), double(*values[2]), double(*values[3]));
        } else if (const auto kind = groups(part, TYPE, ":(list|icon)"); kind && kind->size() == 1) {
            type = kind->front() == "icon" ? StorageViewType::icon : StorageViewType::list;
        } else if (const auto order = groups(part, SORT, ":(none|name|size|date|type)"); order && order->size() == 1) {
            if (const auto named = storageViewSortOrderNamed(order->front()))
                sort = *named;
        }

        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

void StorageWindowState::load(const Account& account)
{
    const auto states = standardUserDefaults().dictionary(DEFAULTS_KEY_WINDOWSTATE);
    if (!states)
        return;
    const auto entry = states->find(account.id());
    if (entry == states->end() || !entry->second.text())
        return;
    apply(*entry->second.text());
}

void StorageWindowState::save(const Account& account) const
{
    auto& defaults = standardUserDefaults();
    auto states = defaults.dictionary(DEFAULTS_KEY_WINDOWSTATE).value_or(platform::DefaultsValue::Dictionary{});
    states.insert_or_assign(account.id(), platform::DefaultsValue(text()));
    defaults.set(DEFAULTS_KEY_WINDOWSTATE, std::move(states));
}
