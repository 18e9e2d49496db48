#include "account/AccountCreators.h"

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"

std::string AccountCreatorBase::typeName() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), m_typeNameID);
}

QIcon AccountCreatorBase::image() const
{
    return ImageManager::shared().image(m_imageID);
}
