// The functions the host executable exports to plug-ins, and the host
// objects behind them.
#pragma once

#include <string>

#include "Client.h"
#include "Presenter.h"

namespace hostapp {

// Set by the host program before it loads a plug-in.
void SetExportedClient(TClient* client);
void SetExportedPresenter(TPresenter* presenter);

// The name of the report the plug-in writes beside a target: the target's
// name with the extension Rep, or a further ".Rep" when it has that already.
std::string ReportFileName(const std::string& target);

}  // namespace hostapp
