# Draws bench-rps.png from bench-rps.dat (columns: clients, quenderlin, python, nginx).
# gnuplot -e "data='bench-rps.dat'; out='bench-rps.png'" bench-rps.gp
set terminal pngcairo size 900,560 font "DejaVu Sans,11"
set output out
set title "GET /time on loopback: a new connection per request"
set xlabel "concurrent clients"
set ylabel "requests per second"
set logscale x 2
set xrange [0.85:75]
set logscale y 10
set format y "%.0f"
set grid xtics ytics mytics
set key top left box opaque
set xtics (1, 2, 4, 8, 16, 32, 64, 128)
plot data using 1:2 with linespoints lw 2 pt 7 title "quenderlin (console mode)", \
     data using 1:4 with linespoints lw 2 pt 5 title "nginx (keep-alive off)", \
     data using 1:3 with linespoints lw 2 pt 9 title "Python ThreadingHTTPServer"
