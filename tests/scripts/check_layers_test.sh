#!/usr/bin/env bash
# The include-layer check: a table of includes, each put alone into a small tree, with
# whether the check lets it pass; then the repository itself.
# Usage: check_layers_test.sh CHECK_SCRIPT REPOSITORY
set -uo pipefail
check=$1; repository=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  # file             include                   passes
  "fetch/a.cpp       \"base/b.h\"              yes"
  "fetch/a.cpp       \"text/b.h\"              yes"
  "fetch/a.cpp       \"b.h\"                   yes"
  "fetch/a.cpp       <curl/curl.h>             yes"
  "scraper/a.h       \"fetch/b.h\"             yes"
  "app/a.cpp         \"scraper/b.h\"           yes"
  "store/a.cpp       \"scraper/b.h\"           yes"
  "app/a.cpp         \"store/b.h\"             yes"
  "app/window/a.cpp  \"app/b.h\"               yes"
  "app/window/a.cpp  <QWidget>                 yes"
  "app/window/a.cpp  <qwidget.h>               yes"
  "app/window/a.cpp  <qtwidgets/qwidget.h>     yes"
  "tests/a.cpp       \"app/window/b.h\"        yes"
  "cli/a.cpp         \"app/b.h\"               yes"
  "cli/a.cpp         \"store/b.h\"             yes"
  # Headers of other libraries that begin with q, as this system has them.
  "fetch/a.cpp       <queue>                   yes"
  "fetch/a.cpp       <quadmath.h>              yes"
  "fetch/a.cpp       <sys/queue.h>             yes"
  "fetch/a.cpp       <linux/quota.h>           yes"
  "fetch/a.cpp       <rdma/qedr-abi.h>         yes"
  "store/a.cpp       <xlsxwriter/third_party/queue.h> yes"
  "text/a.cpp        \"base/b.h\"              no"
  "base/a.cpp        \"text/b.h\"              no"
  "fetch/a.cpp       \"scraper/b.h\"           no"
  "fetch/a.cpp       <scraper/b.h>             no"
  "scraper/a.cpp     \"app/b.h\"               no"
  "scraper/a.cpp     \"store/b.h\"             no"
  "store/a.cpp       \"app/b.h\"               no"
  "store/a.cpp       <QString>                 no"
  "scraper/a.cpp     \"tests/support/b.h\"     no"
  "app/a.cpp         \"app/window/b.h\"        no"
  "app/a.cpp         <QString>                 no"
  "scraper/a.cpp     <QtCore/QString>          no"
  "cli/a.cpp         \"app/window/b.h\"        no"
  "cli/a.cpp         <QCoreApplication>        no"
  # Qt's lowercase headers, with and without their module's folder.
  "store/a.cpp       <qstring.h>               no"
  "app/a.cpp         <qtimer.h>                no"
  "cli/a.cpp         <qtcore-config.h>         no"
  "app/a.cpp         <qtwidgets/qwidget.h>     no"
  "scraper/a.cpp     <QtCore/qstring.h>        no"
  "fetch/a.cpp       <QtCore>                  no"
  "base/a.cpp        <qt6/QtCore/QString>      no"
  "text/a.cpp        <QTCORE/QSTRING>          no"
  "app/a.cpp         \"cli/b.h\"               no"
)

failures=0
for entry in "${cases[@]}"; do
  read -r file include passes <<<"$entry"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#pragma once\n#include %s\n' "$include" >"$tree/$file"
  if bash "$check" "$tree" >"$work/out" 2>&1; then got=yes; else got=no; fi
  if [ "$got" != "$passes" ]; then
    echo "FAILED: $file including $include: expected passes=$passes, got $got"
    cat "$work/out"
    failures=$((failures + 1))
  fi
done

if ! bash "$check" "$repository" >"$work/out" 2>&1; then
  echo "FAILED: the repository breaks its layers"
  cat "$work/out"
  failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "check-layers: all cases as expected"
exit $((failures > 0))
