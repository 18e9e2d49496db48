#include "accountwindow/History.h"

#include <utility>

History::History(std::optional<std::string> notificationID, Action action, std::string accountID,
                 std::optional<std::string> remotePath, Date date, std::optional<std::string> thumbnailPath,
                 Message message, std::optional<std::string> localPath)
    : notificationID(std::move(notificationID)),
      action(action),
      accountID(std::move(accountID)),
      remotePath(std::move(remotePath)),
      date(date),
      thumbnailPath(std::move(thumbnailPath)),
      message(std::move(message)),
      localPath(std::move(localPath))
{
}

std::string History::id() const
{
    return {};
}

const char* rawValue(History::Action action)
{
    switch (action) {
    case History::Action::download: return "download";
    case History::Action::upload: return "upload";
    case History::Action::delete_: return "delete";
    case History::Action::message: return "message";
    }
    return "message";
}

std::optional<History::Action> historyAction(std::string_view text)
{
    for (const auto action : {History::Action::download, History::Action::upload, History::Action::delete_,
                              History::Action::message})
        if (text == rawValue(action))
            return action;
    return std::nullopt;
}
