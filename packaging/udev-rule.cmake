# Writes the udev rule from its template with the USB identifiers of the unit and of its
# bootloader, as the unit interface header gives them to the program, so the rule and the
# program's port lookup always name the same devices.
#   cmake -DHEADER=unitinterface.h -DTEMPLATE=60-pelinor3.rules.in -DOUTPUT=60-pelinor3.rules -P udev-rule.cmake
foreach(argument HEADER TEMPLATE OUTPUT)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "udev-rule.cmake needs -D${argument}=...")
    endif()
endforeach()

file(READ ${HEADER} header)

# identifier(variable constant): the constant's value from the header as udev shows it in
# idVendor and idProduct, four lower-case hexadecimal digits.
function(identifier variable constant)
    if(NOT header MATCHES "constexpr quint16 ${constant} = 0[xX]([0-9A-Fa-f]+);")
        message(FATAL_ERROR "${HEADER} defines no ${constant} as a hexadecimal quint16")
    endif()
    string(TOLOWER ${CMAKE_MATCH_1} digits)
    string(LENGTH ${digits} length)
    if(length GREATER 4)
        message(FATAL_ERROR "${constant} in ${HEADER} is no 16-bit USB identifier: 0x${digits}")
    endif()
    math(EXPR missing "4 - ${length}")
    string(REPEAT 0 ${missing} zeros)
    set(${variable} ${zeros}${digits} PARENT_SCOPE)
endfunction()

identifier(UNIT_VENDOR kUnitVendorId)
identifier(UNIT_PRODUCT kUnitProductId)
identifier(BOOT_VENDOR_A kBootVendorIdA)
identifier(BOOT_PRODUCT_A kBootProductIdA)
identifier(BOOT_VENDOR_B kBootVendorIdB)
identifier(BOOT_PRODUCT_B kBootProductIdB)

configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
