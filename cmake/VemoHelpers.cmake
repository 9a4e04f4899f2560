# Adds the sources of one subsystem folder to vemo_lib as an object library.
# Sources are globbed so every folder owns its list without edits to shared files.
function(vemo_subsystem name)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    # Folders built as separate targets are excluded.
    foreach(ex ${ARGN})
        list(FILTER srcs EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
    endforeach()
    list(FILTER srcs EXCLUDE REGEX "/core/")
    if(NOT srcs)
        return()
    endif()
    add_library(${name}_obj OBJECT ${srcs})
    target_link_libraries(${name}_obj PUBLIC foundation_core Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport
                                             Qt6::DBus Qt6::SerialPort Qt6::Multimedia)
    target_include_directories(${name}_obj PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${name}_obj PUBLIC VEMO_PROGRAM_VERSION="${PROJECT_VERSION}")
    target_sources(vemo_lib PRIVATE $<TARGET_OBJECTS:${name}_obj>)
endfunction()

# A GoogleTest program of one subsystem: every *.cpp in the folder, the shared main, CTest discovery.
function(vemo_test name)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/common/test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest Qt6::Widgets Qt6::Test)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/common)
    target_compile_definitions(${name} PRIVATE VEMO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
                                               VEMO_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
