#pragma once
#include "app/desktop/hotkeys.h"
#include "app/session/session.h"
