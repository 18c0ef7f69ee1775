! The messaging module for worker programs written in Fortran: `use communicate`.
!
! The names and arguments are the module's own. Texts are character(len=*) and may be
! blank-padded: trailing blanks never count where names are compared or looked up.
! Optional arguments are Fortran optional arguments, and their presence selects the
! behaviour. Arrays are assumed-shape: a section of any stride may be passed, and its
! size is the room the operation checks every count against; a count that would reach
! outside an argument is refused with one line on the log and a stop with status 1.
!
! After myinit, r8_frm_p, r8_frm_c, snd_p and rcv_p are the module's buffers and counts
! themselves (positions 1 to max_reals), so a worker reads and writes them directly.
#include "communicate/c_api/comm_limits.h"

module communicate
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t, c_ptr, c_f_pointer
  implicit none
  private

  integer, parameter, public :: max_reals = COMM_MAX_REALS
  integer, parameter, public :: task_slots = COMM_TASK_SLOTS
  integer, parameter, public :: name_width = COMM_NAME_WIDTH
  integer, parameter, public :: tid_text_width = COMM_TID_TEXT_WIDTH
  integer, parameter, public :: env_width = COMM_ENV_WIDTH
  integer, parameter, public :: path_width = COMM_PATH_WIDTH

  ! The module's buffers and counts, pointing into the library once myinit (or any
  ! worker-side operation) has run. Write through them; never point them elsewhere.
  real(c_double), pointer, public :: r8_frm_p(:) => null()  ! the data received
  real(c_double), pointer, public :: r8_frm_c(:) => null()  ! the results to send
  integer(c_int32_t), pointer, public :: snd_p => null()    ! reals the next result carries
  integer(c_int32_t), pointer, public :: rcv_p => null()    ! reals the last data message brought

  public :: myinit, openf, dir
  public :: get_nproc, get_me, get_mytid, get_cmytid
  public :: x_rtids_p, x_rdat_p, x_rflg_p, x_riflg_p, x_sdat_p, x_siflg_p
  public :: pk_i1, pk_r1, pk_c1, pk_in, pk_rn, pk_cn
  public :: upk_i1, upk_r1, upk_c1, upk_in, upk_rn, upk_cn
  public :: destin, recv
  public :: comm_log_line, comm_leave_vm, comm_stop

  interface
    subroutine c_myinit(exec, exec_len, parent, parent_len, envstring, envstring_len) &
        bind(C, name="comm_myinit")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: exec(*), parent(*), envstring(*)
      integer(c_int32_t), value :: exec_len, parent_len, envstring_len
    end subroutine

    subroutine c_openf(unitnum, ctemp, ctemp_len, envstring, envstring_len) bind(C, name="comm_openf")
      import :: c_char, c_int32_t
      integer(c_int32_t), value :: unitnum, ctemp_len, envstring_len
      character(kind=c_char), intent(in) :: ctemp(*), envstring(*)
    end subroutine

    subroutine c_dir(string1, string1_len, string2, string2_len, out, out_len) bind(C, name="comm_dir")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: string1(*), string2(*)
      character(kind=c_char), intent(out) :: out(*)
      integer(c_int32_t), value :: string1_len, string2_len, out_len
    end subroutine

    function c_get_nproc(exec, exec_len) result(nproc) bind(C, name="comm_get_nproc")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: exec(*)
      integer(c_int32_t), value :: exec_len
      integer(c_int32_t) :: nproc
    end function

    function get_me() result(me) bind(C, name="comm_get_me")
      import :: c_int32_t
      integer(c_int32_t) :: me
    end function

    function get_mytid() result(mytid) bind(C, name="comm_get_mytid")
      import :: c_int32_t
      integer(c_int32_t) :: mytid
    end function

    subroutine c_get_cmytid(out, out_len) bind(C, name="comm_get_cmytid")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(out) :: out(*)
      integer(c_int32_t), value :: out_len
    end subroutine

    function c_r8_frm_p() result(p) bind(C, name="comm_r8_frm_p")
      import :: c_ptr
      type(c_ptr) :: p
    end function

    function c_r8_frm_c() result(p) bind(C, name="comm_r8_frm_c")
      import :: c_ptr
      type(c_ptr) :: p
    end function

    function c_snd_p() result(p) bind(C, name="comm_snd_p")
      import :: c_ptr
      type(c_ptr) :: p
    end function

    function c_rcv_p() result(p) bind(C, name="comm_rcv_p")
      import :: c_ptr
      type(c_ptr) :: p
    end function

    subroutine c_x_rtids_p(msgtype, exec, exec_len) bind(C, name="comm_x_rtids_p")
      import :: c_char, c_int32_t
      integer(c_int32_t), value :: msgtype, exec_len
      character(kind=c_char), intent(in) :: exec(*)
    end subroutine

    subroutine c_x_rdat_p(msgtype, istat) bind(C, name="comm_x_rdat_p")
      import :: c_int32_t
      integer(c_int32_t), value :: msgtype
      integer(c_int32_t), intent(out) :: istat
    end subroutine

    subroutine c_x_rflg_p(msgtype, flg) bind(C, name="comm_x_rflg_p")
      import :: c_int32_t
      integer(c_int32_t), value :: msgtype
      integer(c_int32_t), intent(out) :: flg
    end subroutine

    subroutine c_x_riflg_p(msgtype) bind(C, name="comm_x_riflg_p")
      import :: c_int32_t
      integer(c_int32_t), value :: msgtype
    end subroutine

    subroutine c_x_sdat_p(msgtype) bind(C, name="comm_x_sdat_p")
      import :: c_int32_t
      integer(c_int32_t), value :: msgtype
    end subroutine

    subroutine c_x_siflg_p(msgtype) bind(C, name="comm_x_siflg_p")
      import :: c_int32_t
      integer(c_int32_t), value :: msgtype
    end subroutine

    subroutine pk_i1(i) bind(C, name="comm_pk_i1")
      import :: c_int32_t
      integer(c_int32_t), value :: i
    end subroutine

    subroutine pk_r1(r) bind(C, name="comm_pk_r1")
      import :: c_double
      real(c_double), value :: r
    end subroutine

    subroutine c_pk_c1(c, c_len) bind(C, name="comm_pk_c1")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: c(*)
      integer(c_int32_t), value :: c_len
    end subroutine

    subroutine c_pk_in(i, room, n, strd) bind(C, name="comm_pk_in")
      import :: c_int32_t
      integer(c_int32_t), intent(in) :: i(*)
      integer(c_int32_t), value :: room, n
      integer(c_int32_t), intent(in), optional :: strd
    end subroutine

    subroutine c_pk_rn(r, room, n, strd) bind(C, name="comm_pk_rn")
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: r(*)
      integer(c_int32_t), value :: room, n
      integer(c_int32_t), intent(in), optional :: strd
    end subroutine

    subroutine c_pk_cn(c, c_len, n, strd) bind(C, name="comm_pk_cn")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: c(*)
      integer(c_int32_t), value :: c_len, n
      integer(c_int32_t), intent(in), optional :: strd
    end subroutine

    subroutine upk_i1(i) bind(C, name="comm_upk_i1")
      import :: c_int32_t
      integer(c_int32_t), intent(out) :: i
    end subroutine

    subroutine upk_r1(r) bind(C, name="comm_upk_r1")
      import :: c_double
      real(c_double), intent(out) :: r
    end subroutine

    subroutine c_upk_c1(c, c_len) bind(C, name="comm_upk_c1")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(inout) :: c(*)
      integer(c_int32_t), value :: c_len
    end subroutine

    subroutine c_upk_in(i, room, n) bind(C, name="comm_upk_in")
      import :: c_int32_t
      integer(c_int32_t), intent(inout) :: i(*)
      integer(c_int32_t), value :: room
      integer(c_int32_t), intent(out) :: n
    end subroutine

    subroutine c_upk_rn(r, room, n) bind(C, name="comm_upk_rn")
      import :: c_double, c_int32_t
      real(c_double), intent(inout) :: r(*)
      integer(c_int32_t), value :: room
      integer(c_int32_t), intent(out) :: n
    end subroutine

    subroutine c_upk_cn(c, c_len, n) bind(C, name="comm_upk_cn")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(inout) :: c(*)
      integer(c_int32_t), value :: c_len
      integer(c_int32_t), intent(out) :: n
    end subroutine

    subroutine c_destin(msgtype, prcn, prcn_len, ip) bind(C, name="comm_destin")
      import :: c_char, c_int32_t
      integer(c_int32_t), value :: msgtype, prcn_len
      character(kind=c_char), intent(in) :: prcn(*)
      integer(c_int32_t), intent(in), optional :: ip
    end subroutine

    subroutine c_recv(msgtype, prcn, prcn_len, ip) bind(C, name="comm_recv")
      import :: c_char, c_int32_t
      integer(c_int32_t), value :: msgtype, prcn_len
      character(kind=c_char), intent(in), optional :: prcn(*)
      integer(c_int32_t), intent(in), optional :: ip
    end subroutine

    subroutine c_log_line(text, text_len) bind(C, name="comm_log_line")
      import :: c_char, c_int32_t
      character(kind=c_char), intent(in) :: text(*)
      integer(c_int32_t), value :: text_len
    end subroutine

    ! Leaves the virtual machine.
    subroutine comm_leave_vm() bind(C, name="comm_leave_vm")
    end subroutine

    ! Closes every unit of the module (the log among them) and ends the process with
    ! `status`: 0 for a normal end, non-zero for an end caused by an error.
    subroutine comm_stop(status) bind(C, name="comm_stop")
      import :: c_int32_t
      integer(c_int32_t), value :: status
    end subroutine
  end interface

contains

  ! The module's buffers and counts live in the library for the whole process; pointing
  ! at them once is enough.
  subroutine attach_state()
    if (associated(snd_p)) return
    call c_f_pointer(c_r8_frm_p(), r8_frm_p, [max_reals])
    call c_f_pointer(c_r8_frm_c(), r8_frm_c, [max_reals])
    call c_f_pointer(c_snd_p(), snd_p)
    call c_f_pointer(c_rcv_p(), rcv_p)
  end subroutine

  ! The length of a text as the library counts it.
  pure integer(c_int32_t) function length(text)
    character(len=*), intent(in) :: text
    length = int(len(text), c_int32_t)
  end function

  ! ---- start-up -------------------------------------------------------------------------

  ! The worker's first call: joins the virtual machine, registers the parent program,
  ! opens the log on unit 1 in the directory named by the variable `envstring`.
  subroutine myinit(exec, parent, envstring)
    character(len=*), intent(in) :: exec, parent, envstring
    call attach_state()
    call c_myinit(exec, length(exec), parent, length(parent), envstring, length(envstring))
  end subroutine

  subroutine openf(unitnum, ctemp, envstring)
    integer(c_int32_t), intent(in) :: unitnum
    character(len=*), intent(in) :: ctemp, envstring
    call c_openf(unitnum, ctemp, length(ctemp), envstring, length(envstring))
  end subroutine

  function dir(string1, string2) result(joined)
    character(len=*), intent(in) :: string1, string2
    character(len=path_width) :: joined
    call c_dir(string1, length(string1), string2, length(string2), joined, length(joined))
  end function

  ! ---- accessors ------------------------------------------------------------------------

  integer(c_int32_t) function get_nproc(exec)
    character(len=*), intent(in) :: exec
    get_nproc = c_get_nproc(exec, length(exec))
  end function

  function get_cmytid() result(cmytid)
    character(len=tid_text_width) :: cmytid
    call c_get_cmytid(cmytid, length(cmytid))
  end function

  ! ---- the conversation with the parent ---------------------------------------------------

  subroutine x_rtids_p(msgtype, exec)
    integer(c_int32_t), intent(in) :: msgtype
    character(len=*), intent(in) :: exec
    call attach_state()
    call c_x_rtids_p(msgtype, exec, length(exec))
  end subroutine

  subroutine x_rdat_p(msgtype, istat)
    integer(c_int32_t), intent(in) :: msgtype
    integer(c_int32_t), intent(out) :: istat
    call attach_state()
    call c_x_rdat_p(msgtype, istat)
  end subroutine

  subroutine x_rflg_p(msgtype, flg)
    integer(c_int32_t), intent(in) :: msgtype
    integer(c_int32_t), intent(out) :: flg
    call c_x_rflg_p(msgtype, flg)
  end subroutine

  subroutine x_riflg_p(msgtype)
    integer(c_int32_t), intent(in) :: msgtype
    call c_x_riflg_p(msgtype)
  end subroutine

  subroutine x_sdat_p(msgtype)
    integer(c_int32_t), intent(in) :: msgtype
    call attach_state()
    call c_x_sdat_p(msgtype)
  end subroutine

  subroutine x_siflg_p(msgtype)
    integer(c_int32_t), intent(in) :: msgtype
    call c_x_siflg_p(msgtype)
  end subroutine

  ! ---- messages of one's own ---------------------------------------------------------------
  ! A section that is not contiguous reaches the library as a contiguous copy, made
  ! before the call and (for the unpackers) written back after it.

  subroutine pk_c1(c)
    character(len=*), intent(in) :: c
    call c_pk_c1(c, length(c))
  end subroutine

  subroutine pk_in(i, n, strd)
    integer(c_int32_t), intent(in) :: i(:)
    integer(c_int32_t), intent(in) :: n
    integer(c_int32_t), intent(in), optional :: strd
    call c_pk_in(i, int(size(i), c_int32_t), n, strd)
  end subroutine

  subroutine pk_rn(r, n, strd)
    real(c_double), intent(in) :: r(:)
    integer(c_int32_t), intent(in) :: n
    integer(c_int32_t), intent(in), optional :: strd
    call c_pk_rn(r, int(size(r), c_int32_t), n, strd)
  end subroutine

  subroutine pk_cn(c, n, strd)
    character(len=*), intent(in) :: c
    integer(c_int32_t), intent(in) :: n
    integer(c_int32_t), intent(in), optional :: strd
    call c_pk_cn(c, length(c), n, strd)
  end subroutine

  subroutine upk_c1(c)
    character(len=*), intent(inout) :: c
    call c_upk_c1(c, length(c))
  end subroutine

  subroutine upk_in(i, n)
    integer(c_int32_t), intent(inout) :: i(:)
    integer(c_int32_t), intent(out) :: n
    call c_upk_in(i, int(size(i), c_int32_t), n)
  end subroutine

  subroutine upk_rn(r, n)
    real(c_double), intent(inout) :: r(:)
    integer(c_int32_t), intent(out) :: n
    call c_upk_rn(r, int(size(r), c_int32_t), n)
  end subroutine

  subroutine upk_cn(c, n)
    character(len=*), intent(inout) :: c
    integer(c_int32_t), intent(out) :: n
    call c_upk_cn(c, length(c), n)
  end subroutine

  ! Sends the pending message to task `ip` (0-based) of the program `prcn`, or without
  ! `ip` to all its tasks.
  subroutine destin(msgtype, prcn, ip)
    integer(c_int32_t), intent(in) :: msgtype
    character(len=*), intent(in) :: prcn
    integer(c_int32_t), intent(in), optional :: ip
    call c_destin(msgtype, prcn, length(prcn), ip)
  end subroutine

  ! Receives one message: from any task without `prcn`, from the program's first task
  ! with `prcn` alone, from its task `ip` with both. `ip` without `prcn` names no task:
  ! one line on the log, and nothing is received.
  subroutine recv(msgtype, prcn, ip)
    integer(c_int32_t), intent(in) :: msgtype
    character(len=*), intent(in), optional :: prcn
    integer(c_int32_t), intent(in), optional :: ip
    if (present(prcn)) then
      call c_recv(msgtype, prcn, length(prcn), ip)
    else
      call c_recv(msgtype, prcn_len=0_c_int32_t, ip=ip)
    end if
  end subroutine

  ! ---- the log -----------------------------------------------------------------------------

  ! One line on the log (unit 1 of the library, not of the Fortran run-time) holding `text`.
  subroutine comm_log_line(text)
    character(len=*), intent(in) :: text
    call c_log_line(text, length(text))
  end subroutine

end module communicate
