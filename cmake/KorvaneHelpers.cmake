# Common compile settings for every Korvane target.

option(KORVANE_PCH "Precompile the Qt headers that nearly every source includes" ON)
option(KORVANE_UNITY "Compile each library's sources in batches and each test folder as one source (CMake unity build)" ON)
set(KORVANE_UNITY_BATCH 8 CACHE STRING "Sources per batch of the unity build")

# The headers behind most of the compile time of a source: parsed once per build instead of once
# per source. Only system headers: a path of this tree in here would differ between clones and
# keep ccache from sharing the precompiled header's users between them.
set(KORVANE_PCH_HEADERS
  <QAbstractItemView> <QAction> <QApplication> <QByteArray> <QCheckBox> <QCoreApplication>
  <QDateTime> <QDialog> <QDialogButtonBox> <QDir> <QFile> <QFileInfo> <QHash> <QIcon> <QKeyEvent>
  <QLabel> <QLineEdit> <QList> <QLocale> <QMenu> <QMutex> <QObject> <QPointer> <QPushButton>
  <QSet> <QStandardPaths> <QString> <QStringList> <QThread> <QTimer> <QTreeView> <QVBoxLayout>
  <QWidget> <QtEndian>
  <functional> <memory> <optional> <vector>)
set(KORVANE_TEST_PCH_HEADERS ${KORVANE_PCH_HEADERS} <QSignalSpy> <QTemporaryDir> <QTest>)

if(KORVANE_PCH AND CCACHE_PROGRAM)
  # ccache caches the precompiled header like any object, so another clone gets the same bytes and
  # every source that uses it hits the cache too; these two sloppinesses are what ccache needs to
  # trust a precompiled header at all.
  find_program(KORVANE_ENV_PROGRAM env REQUIRED)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${KORVANE_ENV_PROGRAM} CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
endif()

# Every test program links the libraries again with their debug information; the default linker
# takes about four times as long as lld and twice as long as gold for that.
option(KORVANE_FAST_LINKER "Link with lld, or gold, when the compiler can use them" ON)
if(KORVANE_FAST_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld KORVANE_HAVE_LLD)
  if(KORVANE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  else()
    check_linker_flag(CXX -fuse-ld=gold KORVANE_HAVE_GOLD)
    if(KORVANE_HAVE_GOLD)
      add_link_options(-fuse-ld=gold)
    endif()
  endif()
endif()

# AUTOMOC's moc, given only the file it reads (cmake/moc-own-file.sh.in says why).
option(KORVANE_MOC_OWN_FILE "Run moc without the include path" ON)
if(KORVANE_MOC_OWN_FILE)
  get_target_property(KORVANE_QT_MOC Qt6::moc LOCATION)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-own-file.sh.in ${PROJECT_BINARY_DIR}/moc-own-file @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

function(korvane_target_defaults target)
  if(KORVANE_MOC_OWN_FILE)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc-own-file)
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
endfunction()

# korvane_use_pch(target OWN|FROM owner): the target makes the shared precompiled header (OWN,
# with the given headers) or reuses the one another target made. A reusing target must be
# compiled with the same flags and definitions as the owner, or the compiler ignores the header
# (-Winvalid-pch says so).
function(korvane_use_pch target how)
  if(NOT KORVANE_PCH)
    return()
  endif()
  if(how STREQUAL "OWN")
    target_precompile_headers(${target} PRIVATE ${ARGN})
  else()
    target_precompile_headers(${target} REUSE_FROM ${ARGN})
  endif()
endfunction()

# korvane_add_library(name SOURCES ... DEPS ...): one static library per subsystem folder. Every
# library but the first reuses the precompiled header of korv_companion, on which they all build.
function(korvane_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  korvane_target_defaults(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(name STREQUAL "korv_companion")
    korvane_use_pch(${name} OWN ${KORVANE_PCH_HEADERS})
  else()
    korvane_use_pch(${name} FROM korv_companion)
  endif()
  if(KORVANE_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH})
  endif()
endfunction()

# korvane_add_test_program(folder SOURCES ... DEPS ...): the tests of one folder as one Qt Test
# program (tests/common/testmain.h), compiled as one unity source so their shared headers are
# parsed once, and so two tests that define the same helper fail to build rather than share one
# definition silently. Every source is a CTest test of its own, <folder>_<source name>, run in its
# own process. Test code is compiled without optimisation: the code under test keeps the tree's
# flags, and the tests' own code is not worth the optimiser's time.
function(korvane_add_test_program folder)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  set(program ${folder}_tests)
  add_executable(${program} ${A_SOURCES} $<TARGET_OBJECTS:korv_res>)
  korvane_target_defaults(${program})
  target_compile_options(${program} PRIVATE -O0)
  if(KORVANE_UNITY)
    set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    # GCC takes the test sources included into the unity source for headers, and warns that a
    # lambda or class there uses a type of the source's anonymous namespace, as it would in a header.
    target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # A test's moc output is included by its own source, so AUTOMOC's collecting file is empty; with
  # the precompiled header it would still load the whole header.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${program}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_link_libraries(${program} PRIVATE ${A_DEPS} korv_testsupport Qt6::Test)
  korvane_use_pch(${program} FROM korv_testsupport)
  foreach(source ${A_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_test(NAME ${folder}_${name} COMMAND ${program} ${name})
    set_tests_properties(${folder}_${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}"
      TIMEOUT 120)
  endforeach()
endfunction()
