! The master's test driver written against the Fortran module: generation g evaluates
! candidates (g, 1) to (g, 12) on the default pool, as the master program does with its
! default settings. Its standard output and fort.10 must be the master's.
program fortran_driver
  use evalfarm, only: subfort, max_reals
  implicit none
  integer, parameter :: maxgen = 1, ipopsize = 12
  double precision :: listin(max_reals), plistout(max_reals)
  integer :: g, j

  do g = 1, maxgen
    listin = 0d0
    do j = 1, ipopsize
      listin(2 * j - 1) = dble(g)
      listin(2 * j) = dble(j)
    end do
    call subfort(maxgen, ipopsize, listin, plistout)
  end do
end program fortran_driver
