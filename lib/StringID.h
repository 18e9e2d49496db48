// The keys of every user-visible text. The enumeration and the key names are made
// from the one list below; a name is the key of its text in the "Localize" tables
// and is spelled exactly as the tables spell it (odd spellings included).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The X-macro list: each expansion passes a macro X that is applied to every entry in list order.
// The enum, `all` and `names` each expand it once, so an entry yields an enumerator, an array
// element and a string literal at the same index. `all` takes its element type and size from this
// list by deduction. Because #name stringizes the identifier, each name is byte for byte the table
// key. Renaming an entry therefore changes which table text it finds. A key missing from a table
// shows its own name in place of the text.
#define QUILLMERE_STRING_IDS(X) \
    X(applicationName) X(version) X(notifyAccountConnected) X(notifyVellumcrateLoggedin) \
    X(notifyVellumcrateLoggedout) X(notifySendedFeedback) X(alertConnectedAccount) \
    X(errorMessageCanceled) X(initializeDownloadErrorMessage) X(updateCheckErrorMessage) \
    X(errorMessageInvalidPassCode) X(errorMessageLoginFailed) X(errorMessageQuotaExceeded) \
    X(errorMessageNetworkError) X(errorMessageFileCreateionError) X(errorMessageInvalidPath) \
    X(errorMessageInvalidInitialFolder) X(errorMessageFileOrFolderRemoved) \
    X(errorMessageDuplicateNewName) X(errorMessageCanNotRemoveItem) X(errorMessageMismatchPassCode) \
    X(errorMessageRequiresEndpointScheme) X(errorMessageNetworkErrorInvalidResponse) \
    X(confirmRemoveAccount) X(confirmRemoveHistory) X(confirmRemoveHistories) \
    X(confirmRemoveAllHistoies) X(confirmRemoveFileNoRestore) X(confirmRemoveFolderNoRestore) \
    X(confirmRemoveFilesNoRestore) X(confirmRemoveFoldersNoRestore) \
    X(confirmRemoveFilesFoldersNoRestore) X(confirmInitialize) X(confirmNewVersion) \
    X(initializeDownloadMessage) X(agreementMessage) X(checkingUpdateMessage) X(noUpdateMessage) \
    X(menuQuillmere) X(menuEdit) X(menuWindow) X(menuHelp) X(menuItemHide) X(menuItemHideOthers) \
    X(menuItemShowAll) X(menuItemUndo) X(menuItemRedo) X(menuItemCut) X(menuItemCopy) \
    X(menuItemPaste) X(menuItemDelete) X(menuItemSelectAll) X(menuItemMinimize) X(menuItemZoom) \
    X(menuItemBringAllToFront) X(menuItemHelp) X(newAccountTitle) X(editAccountTitle) \
    X(accountViewAcountTitle) X(accountViewHistoryTitle) X(accountViewMenuPreferences) \
    X(accountViewMenuViewLogFile) X(accountViewMenuAboutQuillmere) X(accountViewMenuFeedback) \
    X(accountViewMenuQuitQuillmere) X(accountStateConnecting) X(vellumcrateAccountName) \
    X(amazonS3AccountName) X(amazonS3CompatibleAccountName) X(zephraAccountName) \
    X(googleDriveAccountName) X(dropboxAccountName) X(accountEditNicknameTitle) \
    X(accountEditIDTitle) X(accountEditPasswordTitle) X(accountEditInitialPathTitle) \
    X(accountEditPassCodeButtonTitle) X(accountEditAutoLoginButtonTitle) \
    X(accountEditEndPointTitle) X(accountEditAccessKeyIDTitle) X(accountEditSecretAccessKeyTitle) \
    X(accountEditSignVersionTitle) X(accountEditCreateZephraAccountLinkTitle) \
    X(accountEditPassCodeInputTitle) X(accountEditPassCodeEditTitle) X(accountEditPassCodeTitle0) \
    X(accountEditPassCodeTitle1) X(accountEditNoUsePassCodeButtonTitle) \
    X(storageViewNameColumnTitle) X(storageViewDateColumnTitle) X(storageViewSizeColumnTitle) \
    X(storageViewTypeColumnTitle) X(storageViewCreatingTitle) X(storageViewDeletingTitle) \
    X(storageViewUploadingTitle) X(storageViewRenamingTitle) \
    X(storageRequestQueueCancelButtonTitle) X(storageRequestQueueClearButtonTitle) \
    X(storageRequestQueueRequestTitle) X(storageRequestQueueStatusTitle) \
    X(storageRequestQueueProgressTitle) X(storageRequestWaitnigState) \
    X(storageRequestProcessingState) X(storageRequestCompletedState) X(storageRequestFailedState) \
    X(storageRequestCanceledState) X(storageEnumChildrenRequest) X(storageDownloadRequest) \
    X(storageUploadRequest) X(storageCreateFolderRequest) X(storageDeleteRequest) \
    X(storageRenameRequest) X(storageSingleFileCopyRequest) X(storageSingleFolderCopyRequest) \
    X(storageSingleFolderDeleteRequest) X(storageMultiFileFolderCopyRequest) \
    X(storageMultiFileFolderDeleteRequest) X(storageRequestPreparing) \
    X(downloadNotificationMessage) X(uploadNotificationMessage) X(deleteNotificationMessage) \
    X(createFolderTitle) X(createFolderNameTitle) X(createFolderCreateButtonTitle) X(renameTitle) \
    X(renameCurrentNameTitle) X(renameNewNameTitle) X(renameButtonTitle) X(folder) X(sortByName) \
    X(sortByDate) X(sortBySize) X(sortByType) X(sortByNone) X(upload) X(download) \
    X(downloadToDesktop) X(information) X(newFolder) X(copy) X(rename) X(remove) \
    X(amazonS3BucketDisplayName) X(amazonS3CreateFolderMenuTitle) X(amazonS3CreateFolderTitle) \
    X(amazonS3CreateFolderNameTitle) X(amazonS3CreateFolderRegionTitle) X(confirmOverwriteMessage) \
    X(confirmOverwriteDoNotConfirmButtonTitle) X(confirmOverwriteBothButtonTitle) \
    X(confirmOverwriteAbortButtonTitle) X(confirmOverwriteOverwriteButtonTitle) \
    X(fileInformationTitle) X(fileInformationCreationTitle) X(fileInformationACLTitle) \
    X(fileInformationACLPrivateTitle) X(fileInformationACLPublilcTitle) \
    X(fileInformationACLApplyButtonTitle) X(fileInformationURLTitle) \
    X(fileInformationURLCopyButtonTitle) X(fileInformationInfoTitle) \
    X(fileInformationInfoTypeTitle) X(fileInformationInfoSizeTitle) \
    X(fileInformationInfoPlaceTitle) X(preferencesTitle) X(preferencesOpenAtLoginTitle) \
    X(preferencesShowDockIconTitle) X(preferencesLanguageTitle) X(preferencesLanguageSystemTitle) \
    X(preferencesLanguageEnglishTitle) X(preferencesLanguageJapaneseTitle) X(preferencesAboutTitle) \
    X(preferencesVersionTitle) X(preferencesOpenSourceFrontTitle) X(preferencesOpenSourceTitle) \
    X(preferencesOpenSourceBackTitle) X(preferencesUpdateFrontTitle) X(preferencesUpdateTitle) \
    X(preferencesUpdateBackTitle) X(preferencesHelpTitle) X(preferencesInitializeButtonTitle) \
    X(feedbackTitle) X(feedbackDescription) X(feedbackNameTitle) X(feedbackMessageTitle) \
    X(feedbackSendButtonTitle) X(confirmTitle) X(okButtonTitle) X(retryButtonTitle) \
    X(cancelButtonTitle) X(closeButtonTitle) X(saveButtonTitle) X(connectButtonTitle) \
    X(acceptButtonTitle) X(declineButtonTitle) X(removeAllButtonTitle) X(dateTimeFormat) X(bytes)

// The enumerators carry no explicit values, so they count up from 0 in list order: applicationName
// is 0 and version is 1. Inserting or moving an entry shifts every later value. A number stored
// from an earlier order would then name a different key.
enum class StringID {
// The macro is defined only for this one expansion and undefined right after. The same name can
// then carry a different body for `all`. The trailing comma after the last enumerator is allowed.
#define QUILLMERE_STRING_ID_CASE(name) name,
    QUILLMERE_STRING_IDS(QUILLMERE_STRING_ID_CASE)
#undef QUILLMERE_STRING_ID_CASE
};

namespace stringid {

// Every key, in raw-value order.
inline constexpr std::array all{
#define QUILLMERE_STRING_ID_CASE(name) StringID::name,
    QUILLMERE_STRING_IDS(QUILLMERE_STRING_ID_CASE)
#undef QUILLMERE_STRING_ID_CASE
};

// The names, indexed like `all`.
inline constexpr std::array<std::string_view, all.size()> names{
#define QUILLMERE_STRING_ID_NAME(name) #name,
    QUILLMERE_STRING_IDS(QUILLMERE_STRING_ID_NAME)
#undef QUILLMERE_STRING_ID_NAME
};

// The key's name, which is its key in the tables.
constexpr std::string_view rawValue(StringID id)
{
    // Indexing `names` by the enumerator's value works because the enum, `all` and `names` expand
    // the same list in the same order. This makes value i and names[i] the same entry, so
    // rawValue(StringID::version) gives "version". The id must be one of the listed enumerators,
    // whose values lie below all.size(). An integer cast to StringID outside that range has no
    // name here.
    return names[static_cast<std::size_t>(id)];
}

// The key whose name is exactly `name` (case-sensitive), or none.
std::optional<StringID> fromRawValue(std::string_view name);

}  // namespace stringid
