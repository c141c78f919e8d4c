# Everything comes from Debian packages; nothing is vendored.
# Linked from their static archives where Debian ships one (Boost, Mbed TLS; fmt and spdlog are
# compiled from their headers, see spdlog_fmt/): every shared library a program needs is one more
# file the loader opens, maps and relocates at each start.
set(Boost_USE_STATIC_LIBS ON)
find_package(Boost 1.81.0 EXACT REQUIRED CONFIG COMPONENTS system thread date_time json url)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(Threads REQUIRED)

find_path(MBEDTLS_INCLUDE_DIR mbedtls/ssl.h REQUIRED)
find_library(MBEDTLS_LIBRARY NAMES libmbedtls.a mbedtls REQUIRED)
find_library(MBEDX509_LIBRARY NAMES libmbedx509.a mbedx509 REQUIRED)
find_library(MBEDCRYPTO_LIBRARY NAMES libmbedcrypto.a mbedcrypto REQUIRED)
add_library(vestra_mbedtls INTERFACE)
target_include_directories(vestra_mbedtls INTERFACE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(vestra_mbedtls INTERFACE ${MBEDTLS_LIBRARY} ${MBEDX509_LIBRARY}
                      ${MBEDCRYPTO_LIBRARY})

find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIB zint REQUIRED)
add_library(vestra_zint INTERFACE)
target_include_directories(vestra_zint INTERFACE ${ZINT_INCLUDE_DIR})
target_link_libraries(vestra_zint INTERFACE ${ZINT_LIB})

find_path(CIMG_INCLUDE_DIR CImg.h REQUIRED)
add_library(vestra_cimg INTERFACE)
target_include_directories(vestra_cimg INTERFACE ${CIMG_INCLUDE_DIR})

if(VESTRA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VESTRA_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Boost.Asio without the deprecated pieces, and one definition everywhere.
add_library(vestra_boost INTERFACE)
target_link_libraries(vestra_boost INTERFACE Boost::system Boost::thread Boost::date_time
                      Boost::json Boost::url Threads::Threads)
target_compile_definitions(vestra_boost INTERFACE BOOST_ASIO_NO_DEPRECATED
                           BOOST_ALLOW_DEPRECATED_HEADERS)
