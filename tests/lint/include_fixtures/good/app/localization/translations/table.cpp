#include "app/localization/app_language.h"  // a subsystem's own subfolder
