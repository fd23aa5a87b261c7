#pragma once
#include "app/preferences/binding.h"
