#pragma once
#include "app/localization/app_language.h"
