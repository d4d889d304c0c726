# Small Windows bitmaps for the shell tests; source it, then
#   write_bmp PATH WIDTH HEIGHT   a 24-bit bitmap of random pixels
# No process is started but one head for the pixels, so hundreds are quick.

# A 32-bit little-endian number as four bytes.
le32() {
  local bytes
  printf -v bytes '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
  printf "$bytes"
}

write_bmp() {
  local path=$1 width=$2 height=$3
  local row=$(((width * 3 + 3) / 4 * 4))
  local pixels=$((row * height))
  {
    printf 'BM'; le32 $((54 + pixels)); le32 0; le32 54            # file header: size, reserved, pixel offset
    le32 40; le32 "$width"; le32 "$height"; printf '\x01\x00\x18\x00' # info header: size, width, height, planes, 24 bits
    le32 0; le32 "$pixels"; le32 2835; le32 2835; le32 0; le32 0      # no compression, pixel bytes, resolution, colours
    head -c "$pixels" /dev/urandom                                    # rows bottom up, blue-green-red
  } >"$path"
}
