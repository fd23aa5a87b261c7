#pragma once
#include "app/audio/mic.h"
#include "app/server_link/link.h"
