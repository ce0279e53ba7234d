# Draws bench-cpu.png from bench-cpu.dat (columns: clients, then requests/s and server CPU us per
# request for quenderlin GET /time, the floor, nginx, and quenderlin's signed status).
# gnuplot -e "data='bench-cpu.dat'; out='bench-cpu.png'" bench-cpu.gp
set terminal pngcairo size 900,900 font "DejaVu Sans,11"
set output out
set multiplot layout 2,1 title "On loopback, a new connection per request; server on 2 CPUs, clients on 6"
set xlabel "concurrent clients"
set logscale x 2
set xrange [3.5:75]
set xtics (4, 8, 16, 32, 64)
set grid xtics ytics
set key bottom left box opaque
set ylabel "server CPU time per request (us)"
set yrange [0:*]
plot data using 1:3 with linespoints lw 2 pt 7 title "quenderlin GET /time", \
     data using 1:9 with linespoints lw 2 pt 6 title "quenderlin signed GET /status", \
     data using 1:5 with linespoints lw 2 pt 9 title "floor (fixed answer, 4 threads)", \
     data using 1:7 with linespoints lw 2 pt 5 title "nginx (keep-alive off)"
set ylabel "requests per second"
set key bottom right box opaque
set yrange [0:*]
plot data using 1:2 with linespoints lw 2 pt 7 title "quenderlin GET /time", \
     data using 1:8 with linespoints lw 2 pt 6 title "quenderlin signed GET /status", \
     data using 1:4 with linespoints lw 2 pt 9 title "floor (fixed answer, 4 threads)", \
     data using 1:6 with linespoints lw 2 pt 5 title "nginx (keep-alive off)"
unset multiplot
