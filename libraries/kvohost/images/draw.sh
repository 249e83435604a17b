#!/bin/sh
# Draws the dialog host's icons, pictures and wait animation with ImageMagick.
# Pictures hold no words but the maker's name: texts belong in the forms,
# where they are translated.
# The PNG and GIF files next to this script are its output; run it again
# after changing a drawing.
set -eu
cd "$(dirname "$0")"
FONT=DejaVu-Sans-Bold

# A round badge: colour, glyph, file, size.
badge() {
  convert -size "$4x$4" xc:none -fill "$1" -stroke "$(printf '%s' "$1" | sed 's/ff$//')" \
    -draw "circle $(($4/2-1)),$(($4/2-1)) $(($4/2-1)),1" \
    -fill white -stroke none -font "$FONT" -pointsize $(($4*5/8)) -gravity center -annotate +0+0 "$2" \
    "PNG32:$3"
}
badge '#c62828' '×' erroricon.png 32
badge '#1565c0' 'i' informationIcon.png 32
badge '#2e7d32' '?' questionIcon.png 32
badge '#ad1457' '!' erroricon2.png 32

convert -size 32x32 xc:none -fill '#f9a825' -stroke '#c17900' -strokewidth 1.5 \
  -draw "polygon 16,2 30,29 2,29" -fill '#3e2723' -stroke none -font "$FONT" -pointsize 19 \
  -gravity center -annotate +0+3 '!' PNG32:warningIcon.png

convert -size 16x16 xc:none -stroke '#5f6b7a' -strokewidth 2 -draw "line 4,4 12,12" -draw "line 12,4 4,12" \
  PNG32:flat_closebtn.png
convert -size 16x16 xc:none -stroke '#2f6fb5' -strokewidth 2 -fill none -draw "polyline 3,6 8,11 13,6" \
  PNG32:showdetails.png
convert -size 16x16 xc:none -stroke '#2f6fb5' -strokewidth 2 -fill none -draw "polyline 3,10 8,5 13,10" \
  PNG32:hidedetails.png
convert -size 24x24 xc:none -fill '#43a047' -stroke none -draw "polygon 6,4 18,12 6,20 9,12" \
  PNG32:greenpointer.png

convert -size 860x70 gradient:'#17324d-#2f6fb5' -rotate 90 -resize 860x70! \
  -fill white -font "$FONT" -pointsize 30 -gravity west -annotate +28+0 'Tarnwick' \
  PNG32:product_branding.png

convert -size 860x220 gradient:'#e9f1fb-#c7dbf2' \
  -fill '#2f6fb540' -stroke none -draw "circle 700,120 700,10" \
  -fill '#17324d30' -draw "circle 780,60 780,0" \
  -fill '#43a04740' -draw "circle 610,190 610,150" \
  -fill '#2f6fb560' -draw "roundrectangle 60,60 300,160 14,14" \
  -fill white -draw "roundrectangle 80,80 280,100 6,6" -draw "roundrectangle 80,115 230,135 6,6" \
  PNG32:hero_image.png

# Twelve frames of a turning ring of dots.
frames=""
i=0
while [ $i -lt 12 ]; do
  args=""
  j=0
  while [ $j -lt 12 ]; do
    shade=$(( (j - i + 12) % 12 ))
    alpha=$(( 255 - shade * 18 ))
    x=$(awk "BEGIN{printf \"%.1f\", 12+8*sin(($j)*3.14159/6)}")
    y=$(awk "BEGIN{printf \"%.1f\", 12-8*cos(($j)*3.14159/6)}")
    x2=$(awk "BEGIN{printf \"%.1f\", $x+1.9}")
    args="$args -fill \"#2f6fb5$(printf '%02x' $alpha)\" -draw \"circle $x,$y $x2,$y\""
    j=$((j+1))
  done
  eval convert -size 24x24 xc:none $args "PNG32:frame$i.png"
  frames="$frames frame$i.png"
  i=$((i+1))
done
convert -dispose background -delay 8 -loop 0 $frames -background none wait_animation.gif
rm -f $frames
