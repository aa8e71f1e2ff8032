# Installs the autostart entry where a session of this prefix's users reads
# it: /etc/xdg/autostart for /usr, the installing user's own autostart folder
# for a prefix inside their home, <prefix>/etc/xdg/autostart otherwise.
# SKYVANE_AUTOSTART_DIR (environment) chooses the folder instead.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(home "$ENV{HOME}")
set(home_at -1)
if(NOT home STREQUAL "" AND NOT home STREQUAL "/")
  string(FIND "${prefix}/" "${home}/" home_at)
endif()
if(DEFINED ENV{SKYVANE_AUTOSTART_DIR} AND NOT "$ENV{SKYVANE_AUTOSTART_DIR}" STREQUAL "")
  set(autostart "$ENV{SKYVANE_AUTOSTART_DIR}")
elseif(prefix STREQUAL "/usr")
  set(autostart "/etc/xdg/autostart")
elseif(home_at EQUAL 0)
  if("$ENV{XDG_CONFIG_HOME}" MATCHES "^/")
    set(autostart "$ENV{XDG_CONFIG_HOME}/autostart")
  else()
    set(autostart "${home}/.config/autostart")
  endif()
else()
  set(autostart "${prefix}/etc/xdg/autostart")
  message(STATUS "Skyvane's autostart entry goes to ${autostart}: sessions read it only when "
                 "XDG_CONFIG_DIRS names ${prefix}/etc/xdg")
endif()
file(INSTALL "${SKYVANE_AUTOSTART_SOURCE}" DESTINATION "${autostart}" RENAME skyvane.desktop)
