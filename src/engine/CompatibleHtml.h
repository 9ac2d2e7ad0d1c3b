#pragma once

#include "base/UserInteraction.h"
#include "engine/HtmlPageLock.h"
#include "engine/LockSettings.h"

namespace selvane {

// The compatible locked page: the page's text, as the login script reads it,
// encrypted with the code of the password into the chunk array of the login
// page made from the template. With a stand-alone login the text goes into a
// content file and the page holds a redirect page to it. On false the reason
// has been reported.
bool MakeCompatibleHtml(const LockSettings& settings, const HtmlPageRequest& request,
                        const HtmlLockSource& source, LockedHtml& locked,
                        UserInteraction& interaction);

}  // namespace selvane
