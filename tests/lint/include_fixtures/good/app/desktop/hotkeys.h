#pragma once
#include "app/session/session.h"
#include "app/preferences/binding.h"
