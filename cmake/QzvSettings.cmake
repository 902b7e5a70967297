# Deployment settings the client is built with. The server reads the same
# texts from its settings file or environment; both must agree.
# Change them for a real deployment with -D on the cmake command line
# (see docs/server.md). The defaults are the demo's values.
set(QZV_KEY_TEXT "Khoa-bi-mat-cua-may-chu-ung-dung-QZV-2021-0123456789-abcdefghijklmnopqrstuvwxyz"
    CACHE STRING "Credential scrambling key text (79 characters)")
set(QZV_IV_TEXT "VecTo-khoi-tao"
    CACHE STRING "Credential scrambling IV text (first 4 characters used)")
set(QZV_CONN_USER "NguoiDungKetNoi-QZV-ABCDEFGHIJKLMNOPQRSTUVWXY"
    CACHE STRING "Connection user text (45 characters)")
set(QZV_CONN_PASS "MatKhauKetNoi-QZV-0123456789A"
    CACHE STRING "Connection password text (29 characters)")
set(QZV_SERVER_MACHINE "qzv-server"
    CACHE STRING "Host name of the application server's machine (clients on it use LocalHost)")
set(QZV_SERVER_ADDRESS "127.0.0.1"
    CACHE STRING "Fixed network address of the application server or its balancer for every other machine; a comma-separated list of IP addresses makes the client balance over them itself")
set(QZV_SERVER_PORT "3042" CACHE STRING "Application server port")

foreach(_v QZV_KEY_TEXT QZV_CONN_USER QZV_CONN_PASS)
  string(LENGTH "${${_v}}" _len)
  set(_want_QZV_KEY_TEXT 79)
  set(_want_QZV_CONN_USER 45)
  set(_want_QZV_CONN_PASS 29)
  if(NOT _len EQUAL ${_want_${_v}})
    message(FATAL_ERROR "${_v} must hold ${_want_${_v}} characters, has ${_len}")
  endif()
endforeach()
string(LENGTH "${QZV_IV_TEXT}" _len)
if(_len LESS 4)
  message(FATAL_ERROR "QZV_IV_TEXT must hold at least 4 characters")
endif()
set(QZV_WEBMAIL_URL "https://mail.kelvora.edu.vn/"
    CACHE STRING "The university's web-mail inbox, opened from the password recovery window")
set(QZV_WEB_SITE "https://www.kelvora.edu.vn"
    CACHE STRING "The university's web site; the new client version is fetched from its /phanmem/ folder")
set(QZV_HELP_VIDEO_URL "https://www.youtube.com/@kelvora-email"
    CACHE STRING "Guidance video on signing in to the web mail, linked from the help tab")
