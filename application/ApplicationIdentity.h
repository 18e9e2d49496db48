// How the desktop names and shows the application: the display name its windows carry
// (an untitled alert or a storage window at an account's top level shows it alone), the
// desktop entry it belongs to, and the icon of its windows' title bars.
//
// Main thread, once the application object exists and before the first window.
#pragma once

void applyApplicationIdentity();
