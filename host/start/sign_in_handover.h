#pragma once

#include <QString>

namespace tarvex::host {

// The environment variable through which a launcher hands over a sign-in token without putting
// it on the command line, where every local user could read it.
inline constexpr char kSignInTokenVariable[] = "TARVEX_SIGN_IN_TOKEN";

// Overwrites, in the process's own argument memory, the query of every deep-link argument that
// carries a sign-in token, so that the process's command line no longer shows it. Call it once
// the arguments have been copied. Returns how many arguments were changed.
int hideSignInTokensInArguments(int argc, char** argv);

// The token handed over in kSignInTokenVariable, as a deep-link argument ("" when none), taken out
// of the environment so that programs started from here do not inherit it.
QString takeSignInTokenFromEnvironment();

}  // namespace tarvex::host
