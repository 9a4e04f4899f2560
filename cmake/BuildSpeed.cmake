# Build speed: lld as the linker, precompiled headers and unity builds. They change how the code is
# compiled and linked, never what is built. Included by the top-level CMakeLists.txt before any target;
# vemo_build_speed() at its end applies the headers and unity builds to every target of the tree.
option(VEMO_LLD "Link with lld when it is installed" ON)
option(VEMO_PCH "Precompiled headers for the standard library, Qt and GoogleTest" ON)
option(VEMO_UNITY "Unity builds of the targets listed in VEMO_UNITY_TARGETS" ON)

# moc reads only the target's own headers: it need not wait until the libraries the target links are
# built, so a layer compiles beside the layers below it.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

if(VEMO_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld VEMO_HAVE_LLD)
    if(VEMO_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# ccache takes precompiled headers only with these relaxations.
if(VEMO_PCH AND CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
endif()

set(VEMO_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <fstream> <functional>
                 <map> <memory> <set> <sstream> <string> <utility> <vector>)
set(VEMO_PCH_QT <QApplication> <QCheckBox> <QDialog> <QDir> <QFile> <QFileInfo> <QHash> <QImage> <QKeyEvent>
                <QLabel> <QLineEdit> <QList> <QMap> <QMouseEvent> <QObject> <QPainter> <QPixmap> <QPointer>
                <QPushButton> <QString> <QStringList> <QTimer> <QVariant> <QWidget>)
# Not QtTest: it defines each test's build folder, and gcc takes a header only with the same definitions.
set(VEMO_PCH_TEST <gtest/gtest.h> <QTemporaryDir>)

# Files that include a Qt-free header naming something after a Qt keyword (`slots`) build without it,
# and on their own, outside the unity batches.
set(VEMO_PCH_SKIP_SOURCES tests/simulation/InterpreterTest.cpp)
# Files that build on their own, outside the unity batches: the above; one that sets a QtTest option
# before it includes QTest; VMMsgBox.cpp, in which gcc 12 sees a false array-bounds fault when it is
# inlined beside its neighbours; the two that use the kernel's termios2 header, which cannot sit beside
# <termios.h>.
set(VEMO_UNITY_SKIP_SOURCES
    ${VEMO_PCH_SKIP_SOURCES} tests/statedriven/McuWidgetsTest.cpp
    foundation/VMMsgBox.cpp config/SerialRate.cpp tests/config/LineRate.cpp)

# Targets whose sources build in batches of one unit each: no two of their files may share a name at
# file scope (anonymous namespaces and statics included). A helper two files need lives in a header they
# share; different helpers get names of their own. Every test program is one: shared test helpers live
# in headers.
set(VEMO_UNITY_TARGETS platform foundation foundation_core chip_obj autoserver_link eqn_builtins equations_obj
                       zuzuririda app_obj automation_obj cam_obj config_obj eqnpack_obj filter_design filter_ui
                       mcucode_obj simulation_obj statedriven_obj wiring_obj
                       test_foundation_core test_app test_automation test_cam test_chip test_config
                       test_damaged test_eqnpack test_filter test_filter_live test_filter_ui test_foundation
                       test_library test_mcucode test_platform test_simulation test_statedriven test_wiring
                       ${VEMO_UNITY_EXTRA})
set(VEMO_UNITY_BATCH 8)

# The test programs' own code builds with -Og in the optimised configurations (the code under test keeps
# its -O2): half the compile time of a test file, and the tests time nothing.
set(VEMO_TEST_OPTIMISE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)

function(_vemo_collect_targets dir out)
    get_property(tgts DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(s ${subs})
        _vemo_collect_targets(${s} sub_tgts)
        list(APPEND tgts ${sub_tgts})
    endforeach()
    set(${out} ${tgts} PARENT_SCOPE)
endfunction()

# Whether target links `wanted`, directly or through one of the tree's own targets.
function(_vemo_links target wanted out)
    set(found FALSE)
    set(todo ${target})
    set(seen "")
    while(todo AND NOT found)
        list(POP_FRONT todo t)
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(imported ${t} IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(type ${t} TYPE)
        set(libs "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${t} LINK_LIBRARIES)
            if(direct)
                list(APPEND libs ${direct})
            endif()
        endif()
        get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
        if(iface)
            list(APPEND libs ${iface})
        endif()
        foreach(l ${libs})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
            if(l STREQUAL wanted)
                set(found TRUE)
            endif()
            list(APPEND todo ${l})
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# One precompiled header per kind of target, built once by a small target of its own and reused: gcc
# takes a header only with the same position-independence and the same Qt definitions.
function(_vemo_pch_donor name kind)
    set(stub ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    set(headers ${VEMO_PCH_STD} ${VEMO_PCH_QT})
    set(libs Qt6::Core Qt6::Gui Qt6::Widgets)
    set(opts "")
    if(kind MATCHES "test")
        list(APPEND headers ${VEMO_PCH_TEST})
        list(APPEND libs GTest::gtest)
        set(opts ${VEMO_TEST_OPTIMISE})
    endif()
    if(kind MATCHES "exe")
        file(CONFIGURE OUTPUT ${stub} CONTENT "int main() { return 0; }\n")
        add_executable(${name} EXCLUDE_FROM_ALL ${stub})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
    else()
        file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled header's own unit.\n")
        add_library(${name} OBJECT EXCLUDE_FROM_ALL ${stub})
    endif()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${libs})
    target_compile_options(${name} PRIVATE ${opts})
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(vemo_build_speed)
    _vemo_collect_targets(${CMAKE_SOURCE_DIR} all)
    foreach(t ${all})
        if(t IN_LIST VEMO_UNITY_TARGETS AND VEMO_UNITY)
            set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VEMO_UNITY_BATCH})
            # A batch includes its units, and gcc then takes their anonymous namespaces for a header's.
            target_compile_options(${t} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
            foreach(rel ${VEMO_UNITY_SKIP_SOURCES})
                set_source_files_properties(${CMAKE_SOURCE_DIR}/${rel} TARGET_DIRECTORY ${t}
                                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endforeach()
        endif()
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "EXECUTABLE")
            _vemo_links(${t} GTest::gtest gtest)
            if(gtest)
                target_compile_options(${t} PRIVATE ${VEMO_TEST_OPTIMISE})
            endif()
        endif()
    endforeach()
    if(NOT VEMO_PCH)
        return()
    endif()
    set(donors "")
    foreach(t ${all})
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        # Qt-free code stays free of Qt; the fuzzers build as they are.
        _vemo_links(${t} Qt6::Widgets qt)
        get_target_property(opts ${t} COMPILE_OPTIONS)
        get_target_property(srcs ${t} SOURCES)
        list(FILTER srcs INCLUDE REGEX "\\.cpp$")
        list(LENGTH srcs nsrcs)
        if(NOT qt OR opts MATCHES "-fsanitize=fuzzer" OR nsrcs EQUAL 0)
            continue()
        endif()
        if(type STREQUAL "EXECUTABLE")
            set(kind exe)
        else()
            set(kind lib)
        endif()
        _vemo_links(${t} GTest::gtest gtest)
        if(gtest)
            string(APPEND kind _test)
        endif()
        set(donor vemo_pch_${kind})
        if(NOT donor IN_LIST donors)
            _vemo_pch_donor(${donor} ${kind})
            list(APPEND donors ${donor})
        endif()
        target_precompile_headers(${t} REUSE_FROM ${donor})
        get_target_property(dir ${t} SOURCE_DIR)
        foreach(src ${srcs})
            if(NOT IS_ABSOLUTE ${src})
                set(src ${dir}/${src})
            endif()
            file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
            if(rel IN_LIST VEMO_PCH_SKIP_SOURCES)
                set_source_files_properties(${src} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
    endforeach()
endfunction()
