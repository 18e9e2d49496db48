/*
 * Hands main-menu setup and localization to a MainMenu that the first setup creates with a weak
 * link back to this delegate; before that first setup, both localizing calls do nothing.
 */
#include "application/AppDelegate.h"

void AppDelegate::setUpMainMenu()
{
    if (!m_mainMenu)
        m_mainMenu = std::make_unique<MainMenu>(std::weak_ptr<MainMenuServices>(shared_from_this()));
    m_mainMenu->setUpMainMenu();
}

void AppDelegate::localizeMainMenu()
{
    if (m_mainMenu)
        m_mainMenu->localizeMainMenu();
}

void AppDelegate::localizeMenuItems(QMenu* menu)
{
    if (m_mainMenu)
        m_mainMenu->localizeMenuItems(menu);
}
