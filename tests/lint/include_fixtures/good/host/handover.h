#pragma once
#include "app/server_link/link.h"
