#!/bin/sh
# Stand-in for tarvolin_install.bat: logs what it was asked.
here=$(cd "$(dirname "$0")" && pwd)
echo "$(date '+%H:%M:%S') tarvolin_install.bat $*" >> "$here/companions.log"
