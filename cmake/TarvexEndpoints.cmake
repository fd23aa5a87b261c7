# Built-in server endpoints; each can be overridden at run time by
# TARVEX_API_URL, TARVEX_AUTH_URL and TARVEX_WS_URL.
set(TARVEX_DEFAULT_API_URL "https://api.tarvex.app" CACHE STRING
    "Default API base URL: an https origin without a path")
set(TARVEX_DEFAULT_AUTH_URL "https://api.tarvex.app/auth/" CACHE STRING
    "Default sign-in page URL: an https URL whose path is /auth/")
set(TARVEX_DEFAULT_WS_URL "wss://api.tarvex.app/ws" CACHE STRING
    "Default realtime URL: a wss URL on the API host whose path is /ws")

if(NOT TARVEX_DEFAULT_API_URL MATCHES "^https://[^/]+$")
    message(FATAL_ERROR "TARVEX_DEFAULT_API_URL must be an https origin without a path")
endif()
if(NOT TARVEX_DEFAULT_AUTH_URL MATCHES "^https://[^/]+/auth/$")
    message(FATAL_ERROR "TARVEX_DEFAULT_AUTH_URL must be an https URL whose path is /auth/")
endif()
if(NOT TARVEX_DEFAULT_WS_URL MATCHES "^wss://[^/]+/ws$")
    message(FATAL_ERROR "TARVEX_DEFAULT_WS_URL must be a wss URL whose path is /ws")
endif()
string(REGEX REPLACE "^https://" "" _api_host "${TARVEX_DEFAULT_API_URL}")
string(REGEX REPLACE "^wss://([^/]+)/ws$" "\\1" _ws_host "${TARVEX_DEFAULT_WS_URL}")
if(NOT _api_host STREQUAL _ws_host)
    message(FATAL_ERROR "TARVEX_DEFAULT_WS_URL must be on the host of TARVEX_DEFAULT_API_URL")
endif()
