/********************************************************************
 * Primary Configuration
 ********************************************************************/
//BEGINGROUP <Primary Configuration>
//BEGINFUNCTION
//ApiOutputCondition[PrimaryConfigEnabled]
/*
   Retrieves the primary configuration data of a chip. The data begins
   with the synch byte and ends with the last error byte; no pad bytes
   are included. The number of bytes is stored through pCount.
*/
const DataType::Byte* GetPrimaryConfigData(DataType::Chip chip, int* pCount)
{
   *pCount = ApiData::apiPrimaryConfigData[chip].nLength;
   return ApiData::apiPrimaryConfigData[chip].pStream;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[PrimaryConfigEnabled]
/*
   Retrieves configuration data that performs a soft reset of a chip,
   from the synch byte through the control byte; no pad bytes are
   included. The number of bytes is stored through pCount. The data is
   overwritten by the next call, so a caller that keeps it must copy it.
*/
const DataType::Byte* GetResetData(DataType::Chip chip, int* pCount)
{
   static DataType::Byte resetData[3] = { 0xD5, 0x00, 0x48 };

   resetData[1] = ApiData::apiDeviceID[chip];
   *pCount = (int) sizeof(resetData);
   return resetData;
}
//ENDFUNCTION
//ENDGROUP
/********************************************************************
 * Power Management
 ********************************************************************/
//BEGINGROUP <Power Management>
//BEGINFUNCTION
//ApiOutputCondition[PrimaryConfigEnabled]
/*
   Retrieves configuration data that puts a chip to sleep. When
   powerDown is non-zero every analog function is turned off except the
   crystal oscillator. The data runs from the synch byte through the last
   error byte; no pad bytes are included. The number of bytes is stored
   through pCount. The data is overwritten by the next call.
*/
const DataType::Byte* GetSleepData(DataType::Chip chip, int* pCount, DataType::Bool powerDown)
{
   static DataType::Byte sleepData[8] = { 0xD5, 0x00, ControlByte::EndExecute, 0x80, 0x01, 0x1, 0x0, 0x2A };

   sleepData[6] = powerDown ? 0x0 : 0x1;
   sleepData[1] = ApiData::apiDeviceID[chip];
   *pCount = 8;
   return sleepData;
}
//ENDFUNCTION
//ENDGROUP
/********************************************************************
 * Reconfiguration
 ********************************************************************/
//BEGINGROUP <Reconfiguration>
//BEGINFUNCTION
//ApiOutputCondition[ReconfigEnabled]
/*
   Allocates the memory for the reconfiguration data of a chip and sets
   up its header. It must be called before any other reconfiguration
   function for the chip. The memory is released by
   ApiCall::ShutdownReconfigData. When the memory cannot be allocated the
   chip has no reconfiguration data and nothing is appended to it.
*/
void InitializeReconfigData(DataType::Chip chip)
{
   ApiData::apiReconfigInfo* pInfo = ApiData::apiReconfigData[chip];

   pInfo->pStream = NULL;
   if (pInfo->nCapacity >= 3)
      pInfo->pStream = (DataType::Byte*) calloc((size_t) pInfo->nCapacity, sizeof(DataType::Byte));
   ApiCall::ClearReconfigData(chip);
//ApiBeginCondition[ClockFunctionsEnabled]
   /* Clearing the clock update bit here saves calling ClockUpdatesFinished
      after every primary configuration. It could be left out when the
      first reconfiguration after the primary configuration contains clock
      updates itself. */
   ApiCall::ClockUpdatesFinished(chip);
//ApiEndCondition
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ReconfigEnabled]
/*
   Releases the memory allocated by ApiCall::InitializeReconfigData.
   ApiCall::InitializeReconfigData must be called again before any other
   reconfiguration function is used for the chip.
*/
void ShutdownReconfigData(DataType::Chip chip)
{
   ApiData::apiReconfigInfo* pInfo = ApiData::apiReconfigData[chip];

   free(pInfo->pStream);
   pInfo->pStream = NULL;
   pInfo->nLength = 0;
   pInfo->nFlags = (EnumType::ApiReconfigState) 0;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ReconfigEnabled]
/*
   Retrieves the current reconfiguration data of a chip, from the synch
   byte through the last error byte; no pad bytes are included. The number
   of bytes is stored through pCount; it is 0 while the data holds no
   update, and also after an update did not fit into the memory, until
   the data is cleared. The data is invalidated by any other
   reconfiguration function for the chip and must not be modified.
*/
const DataType::Byte* GetReconfigData(DataType::Chip chip, int* pCount)
{
   ApiData::apiReconfigInfo* pInfo = ApiData::apiReconfigData[chip];

   if (pInfo->nLength == 3 || !(pInfo->nFlags & ApiReconfigState::Initialized))
      *pCount = 0;
   else
      *pCount = pInfo->nLength;
   return pInfo->pStream;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ReconfigEnabled]
/*
   Resets the reconfiguration data of a chip to the state right after
   ApiCall:InitializeReconfigData, without releasing its memory.
*/
void ClearReconfigData(DataType::Chip chip)
{
   ApiData::apiReconfigInfo* pInfo = ApiData::apiReconfigData[chip];

   ApiData::apiReconfigData[chip]->nLength = 3;
   ApiData::apiReconfigData[chip]->nLastUpdateIndex = 0;
   if (pInfo->pStream == NULL || pInfo->nCapacity < 3)
   {
      pInfo->nFlags = (EnumType::ApiReconfigState) 0;
      return;
   }
   pInfo->nFlags = ApiReconfigState::Initialized;
   pInfo->pStream[0] = ApiData::apiSynchByte;
   pInfo->pStream[1] = ApiData::apiDeviceID[chip];
   pInfo->pStream[2] = ControlByte::EndExecute;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ReconfigEnabled]
/*
   Sets the flags of the control byte in the reconfiguration data of a
   chip.
*/
void SetReconfigControlFlags(DataType::Chip chip, EnumType::ControlByte nFlags)
{
   if (ApiData::apiReconfigData[chip]->pStream != NULL)
      ApiData::apiReconfigData[chip]->pStream[2] = (DataType::Byte) nFlags;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ReconfigEnabled]
/*
   Retrieves the flags of the control byte in the reconfiguration data of
   a chip.
*/
EnumType::ControlByte GetReconfigControlFlags(DataType::Chip chip)
{
   if (ApiData::apiReconfigData[chip]->pStream == NULL)
      return (EnumType::ControlByte) 0;
   return (EnumType::ControlByte) ApiData::apiReconfigData[chip]->pStream[2];
}
//ENDFUNCTION
//ENDGROUP
/********************************************************************
 * Clock Functions
 ********************************************************************/
//BEGINGROUP <Clock Functions>
//BEGINFUNCTION
//ApiOutputCondition[ClockFunctionsEnabled]
/*
   Retrieves the current value of one of the clock divisors of a chip.
*/
short GetClockDivisor(DataType::Chip chip, EnumType::ClockDivisor nDivisor)
{
   return ApiData::apiClockDivisorData[chip][nDivisor];
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ClockFunctionsEnabled] 
/*
   Retrieves the master clock frequency of a chip in Hz.
*/
DataType::Frequency GetMasterClock(DataType::Chip chip)
{
   return ApiData::apiMasterClockData[chip];
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ClockFunctionsEnabled]
/*
   Appends to the reconfiguration data of a chip the bytes that set the
   clock divisor nDivisor to value, which is assumed valid. The change
   takes effect here at once: ApiCall::GetClockDivisor returns the new
   value. When value equals the current value nothing is appended. After
   a reconfiguration with clock changes has been sent,
   ClockUpdatesFinished may be needed.
*/
void SetClockDivisor(DataType::Chip chip, EnumType::ClockDivisor nDivisor, short value)
{
   DataType::Byte code;

   if (ApiData::apiClockDivisorData[chip][nDivisor] == value)
      return;
   /* The clock change only executes with the clock update bit set. */
   ApiCall::SetUpdateClocks(chip, 1);
   code = (DataType::Byte) (value == 1 ? 0 : (value >> 1));
   ApiData::apiClockDivisorData[chip][nDivisor] = value;
   ApiCall::BuildReconfigDataBlock(chip, 0, (DataType::Byte) (nDivisor + 12), &code, 1);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ClockFunctionsEnabled]
/*
   Appends to the reconfiguration data of a chip the bytes that raise the
   clock divisor nDivisor to the next valid value; at the largest value
   nothing happens. As with SetClockDivisor the change takes effect here
   at once (ApiCall::GetClockDivisor returns it), and ClockUpdatesFinished
   may be needed after the reconfiguration has been sent.
*/
void IncrementClockDivisor(DataType::Chip chip, EnumType::ClockDivisor nDivisor)
{
   short value = ApiData::apiClockDivisorData[chip][nDivisor];

   value = (short) (value == 1 ? 2 : value + 2);
   if (value > 510)
      value = 510;
   ApiCall::SetClockDivisor(chip, nDivisor, value);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ClockFunctionsEnabled]
/*
   Appends to the reconfiguration data of a chip the bytes that lower the
   clock divisor nDivisor to the next valid value; at the smallest value
   nothing happens. As with SetClockDivisor the change takes effect here
   at once (ApiCall::GetClockDivisor returns it), and ClockUpdatesFinished
   may be needed after the reconfiguration has been sent.
*/
void DecrementClockDivisor(DataType::Chip chip, EnumType::ClockDivisor nDivisor)
{
   short value = ApiData::apiClockDivisorData[chip][nDivisor];

   value = (short) (value == 1 ? 1 : value - 2);
   if (value < 1)
      value = 1;
   ApiCall::SetClockDivisor(chip, nDivisor, value);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ClockFunctionsEnabled]
/*
   Clears the Update_CLKS bit of a chip. It must be called after a
   configuration with clock updates has been sent, unless the next
   configuration to be sent contains clock updates as well. The clock
   setting functions set the bit themselves; only this function clears it.
*/
void ClockUpdatesFinished(DataType::Chip chip)
{
   ApiCall::SetUpdateClocks(chip, 0);
}
//ENDFUNCTION
//ENDGROUP
/********************************************************************
 * CAM Functions
 ********************************************************************/
//BEGINGROUP <CAM Functions>
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
//ApiDependency[CoreClockAPI]
/*
   Retrieves the frequency in Hz of one of the clocks of a CAM, from the
   clocks of the chip the CAM is in. A clock the CAM does not use has the
   frequency 0. Meant to be called from CAM functions only.
*/
DataType::Frequency GetClockFrequency(DataType::CAM nCAM, EnumType::CAMClock nCAMClock)
{
   DataType::Chip chip = ApiData::apiChipFromCAM[nCAM];
   int nClock = (int) ApiData::apiCAMClockToChipClock[nCAM][nCAMClock];

   if (nClock < 0 || nClock > (int) ClockDivisor::PreScale)
      return 0;
   return ApiData::apiMasterClockData[chip] / ApiData::apiClockDivisorData[chip][ClockDivisor::PreScale] /
          ApiData::apiClockDivisorData[chip][nClock];
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
/*
   Sets a capacitor to a new 8-bit value. nCapID names the capacitor as
   the netlist of the CAM does. Meant to be called from CAM functions
   only.
*/
void SetCapValue(DataType::CAM nCAM, DataType::Component nCapID, DataType::Byte value)
{
   const ApiData::apiCapacitor* pCap = (const ApiData::apiCapacitor*) ApiData::apiCAMComponentData[nCAM][nCapID];

   ApiCall::BuildReconfigDataBlock(ApiData::apiChipFromCAM[nCAM], pCap->nBank, pCap->nByteNum, &value, 1);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
/*
   Sets the properties of a comparator that nMask selects to the ones in
   values. Meant to be called from CAM functions only.
*/
void SetComparator(DataType::CAM nCAM, DataType::Component nCompID, EnumType::ComparatorMask nMask, EnumType::Comparator values)
{
   ApiData::apiComparator* pComp = (ApiData::apiComparator*) ApiData::apiCAMComponentData[nCAM][nCompID];
   DataType::Byte bytes[2];

   pComp->nCacheValue = (short) ((pComp->nCacheValue & ~nMask) | values);
   bytes[0] = (DataType::Byte) (pComp->nCacheValue & 0xFF);
   bytes[1] = (DataType::Byte) ((pComp->nCacheValue >> 8) & 0xFF);
   ApiCall::BuildReconfigDataBlock(ApiData::apiChipFromCAM[nCAM], pComp->nBank, pComp->nByteNum, bytes, 2);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
/*
   Changes the state of a switch, with the channel swap and the clock
   selection the state needs. A state with a clock on a switch without
   one changes nothing. Meant to be called from CAM functions only.
*/
void SetSwitchState(DataType::CAM nCAM, DataType::Component nSwitchID, EnumType::SwitchState nState)
{
   ApiData::apiSwitch* pSwitch = (ApiData::apiSwitch*) ApiData::apiCAMComponentData[nCAM][nSwitchID];
   short d = pSwitch->nSwitchData;
   DataType::Byte bytes[2];

   bytes[0] = 0;
   bytes[1] = 0;
   if ((nState & SwitchStateMask::NoClock) == 0 && (d & SwitchDataMask::ClockSelect) == 0)
      return;
   if ((nState & SwitchStateMask::NoClock) == 0)
      bytes[0] = (DataType::Byte) (d & SwitchDataMask::ClockSelect);
   bytes[0] |= (DataType::Byte) (nState & SwitchStateMask::Selector);
   if (((nState & SwitchStateMask::PrimaryOnChan1) >> 7) != (d & SwitchDataMask::PrimaryOnChan1))
   {
      pSwitch->SwapChannels(&d);
      d = (short) (d ^ SwitchDataMask::PrimaryOnChan1);
      pSwitch->nSwitchData = d;
   }
   bytes[1] = (DataType::Byte) ((d >> 8) & 0xFF);
   bytes[0] |= (DataType::Byte) (d & 0xC0);
   ApiCall::BuildReconfigDataBlock(ApiData::apiChipFromCAM[nCAM], pSwitch->nBank, pSwitch->nByteNum, bytes,
                                   (short) ((d & SwitchDataMask::IsFeeback) ? 1 : 2));
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
//ApiDependency[IOMuxPadAPI]
/*
   Sets the pad that the multiplexed input cell takes its input from.
   Every call starts from the selection the chip was generated with.
*/
void SetActiveIOMuxPad(DataType::CAM nCAM, EnumType::IOMuxPad nPad)
{
   DataType::Chip chip = ApiData::apiChipFromCAM[nCAM];
   DataType::Byte selection = (DataType::Byte) ApiData::apiActiveIOMuxPad[chip];

   if (nPad >= IOMuxPad::InputA && nPad <= IOMuxPad::InputD)
      selection = (DataType::Byte) (nPad | (selection & 0x10));
   ApiCall::BuildReconfigDataBlock(chip, 1, 19, &selection, 1);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
/*
   Sets the frequency of the filter of an input/output cell from a coded
   value.
*/
void SetIOFilterFrequency(DataType::CAM nCAM, DataType::Component nIOCellID, DataType::Byte frequency)
{
   DataType::Chip chip = ApiData::apiChipFromCAM[nCAM];
   ApiData::apiIOCell* pCell = (ApiData::apiIOCell*) ApiData::apiCAMComponentData[nCAM][nIOCellID];
   DataType::Byte value = (DataType::Byte) ((pCell->filterValue & 0xC0) | (frequency & 0x3F));

   pCell->filterValue = value;
   ApiCall::BuildReconfigDataBlock(chip, 1, pCell->filterByteNum, &value, 1);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
/*
   Sets the gain of an input cell from a 3-bit coded value. The gain byte
   is the byte before the filter byte of the cell.
*/
void SetInputGain(DataType::CAM nCAM, DataType::Component nIOCellID, DataType::Byte gain)
{
   DataType::Chip chip = ApiData::apiChipFromCAM[nCAM];
   ApiData::apiIOCell* pCell = (ApiData::apiIOCell*) ApiData::apiCAMComponentData[nCAM][nIOCellID];
   DataType::Byte value = (DataType::Byte) ((pCell->gainValue & 0xF8) | (gain & 0x07));

   pCell->gainValue = value;
   ApiCall::BuildReconfigDataBlock(chip, 1, (DataType::Byte) (pCell->filterByteNum - 1), &value, 1);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Computes for a desired gain the best pair of 8-bit capacitor values
   and stores the values realized through pCap1 and pCap2. On equal
   errors the pair with the larger second value, found first, is kept.
*/
void ChooseCapRatio(double dGain, DataType::Byte* pCap1, DataType::Byte* pCap2)
{
   double bestError = 99999.0;
   DataType::Byte best1 = 1;
   DataType::Byte best2 = 1;
   int c2;

   for (c2 = 255; c2 >= 1; c2--)
   {
      DataType::Byte c1 = ApiCall::AdjustCap(dGain * c2);
      double realized = (double) c1 / (double) c2;
      double error = fabs((dGain - realized) / dGain);

      if (error < bestError)
      {
         bestError = error;
         best1 = c1;
         best2 = (DataType::Byte) c2;
      }
   }
   *pCap1 = best1;
   *pCap2 = best2;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Retrieves the 8-bit capacitor value closest to the given value.
*/
DataType::Byte AdjustCap(double dValue)
{
   /* The range comes first: a value past 255.5 has no byte to convert to. */
   if (dValue < 1.0)
      return 1;
   if (dValue > 255.0)
      return 255;
   return (DataType::Byte) (dValue + 0.5);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   The same as ChooseCapRatio, computed in fixed point. A gain too small
   for the fixed type gives the pair (1, 1).
*/
void FixedChooseCapRatio(double dGain, DataType::Byte* pCap1, DataType::Byte* pCap2)
{
   DataType::Fixed workGain = ApiCall::FloatToFixed((float) dGain);
   DataType::Fixed bestError = 0x7FFFFFFF;
   DataType::Byte best1 = 1;
   DataType::Byte best2 = 1;
   int c2;

   if (workGain > 0)
   {
      for (c2 = 255; c2 >= 1; c2--)
      {
         DataType::Byte c1 = ApiCall::FixedAdjustCap(workGain * c2);
         DataType::Fixed realized = ApiCall::FixedDivide(ApiCall::IntToFixed(c1), ApiCall::IntToFixed(c2));
         DataType::Fixed error = ApiCall::FixedDivide(ApiCall::FixedAbs(workGain - realized), workGain);

         if (error < bestError)
         {
            bestError = error;
            best1 = c1;
            best2 = (DataType::Byte) c2;
         }
      }
   }
   *pCap1 = best1;
   *pCap2 = best2;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Retrieves the 8-bit capacitor value closest to the given fixed-point
   value.
*/
DataType::Byte FixedAdjustCap(DataType::Fixed fValue)
{
   if (fValue < 0x00010000)
      return 1;
   if (fValue > 0x00FF0000)
      return 255;
   return (DataType::Byte) ApiCall::FixedToInt(fValue);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
/*
   Loads count bytes from pValues into the look-up table, starting at
   position startIndex. When the number of bytes has changed,
   SetCounterRollOver must be called as well.
*/
void LoadLUT(DataType::CAM nCAM, DataType::Byte* pValues, DataType::Byte startIndex, short count)
{
   DataType::Byte bank = (DataType::Byte) (16 + startIndex / 32);
   DataType::Byte byte = (DataType::Byte) (startIndex % 32);

   ApiCall::BuildReconfigDataBlock(ApiData::apiChipFromCAM[nCAM], bank, byte, pValues, count);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
//ApiProperty[CAMInstanceFunction]
/*
   Sets the roll-over value of the programmable counter.
*/
void SetCounterRollOver(DataType::CAM nCAM, DataType::Byte rollOver)
{
   ApiCall::BuildReconfigDataBlock(ApiData::apiChipFromCAM[nCAM], 0, 25, &rollOver, 1);
}
//ENDFUNCTION
//ENDGROUP
/********************************************************************
 * Fixed-Point Math
 ********************************************************************/
//BEGINGROUP <Fixed-Point Math>
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Converts a float to ApiName::fixed.
*/
DataType::Fixed FloatToFixed(float fValue)
{
   return (DataType::Fixed) (fValue * 65536.0);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Converts an int to ApiName::fixed.
*/
DataType::Fixed IntToFixed(int value)
{
   return (DataType::Fixed) ((unsigned long) (DataType::Fixed) value << 16);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Converts ApiName::fixed to an int, rounding half up.
*/
int FixedToInt(DataType::Fixed fValue)
{
   return (int) ((fValue + 0x8000) >> 16);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Converts ApiName::fixed to a float.
*/
float FixedToFloat(DataType::Fixed fValue)
{
   /* The fraction is kept: no 0x8000 is added as in a rounding to a whole
      number, which would make 1.0 read 1.5. */
   return (float) (fValue / 65536.0);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Retrieves the absolute value of a fixed-point number.
*/
DataType::Fixed FixedAbs(DataType::Fixed fValue)
{
   if (fValue & 0x80000000L)
      return -fValue;
   return fValue;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Multiplies two fixed-point numbers in 16:16 form: fLeft times fRight.
   The numbers are split into 16-bit words and multiplied as in a long
   multiplication: with a = ah:al and b = bh:bl the product is
   (al * bl >> 16) + al * bh + ah * bl + (ah * bh << 16). For example
   1.5 * 2.25 is 0x00018000 * 0x00024000: al * bl = 0x20000000, which
   gives 0x2000; al * bh = 0x10000; ah * bl = 0x4000; ah * bh = 2, which
   gives 0x20000; the sum 0x00036000 is 3.375.
   A result beyond the largest 16:16 value, 32767.99998474 (0x7FFFFFFF),
   is not valid; it is neither checked nor reported.
*/
DataType::Fixed FixedMultiply(DataType::Fixed fLeft, DataType::Fixed fRight)
{
   int leftNegative = (fLeft & 0x80000000L) != 0;
   int rightNegative = (fRight & 0x80000000L) != 0;
   unsigned long left, right, lh, ll, rh, rl, result;

   if (leftNegative)
      fLeft = -fLeft;
   if (rightNegative)
      fRight = -fRight;
   left = (unsigned long) fLeft & 0xFFFFFFFFUL;
   right = (unsigned long) fRight & 0xFFFFFFFFUL;
   lh = left >> 16;
   ll = left & 0xFFFF;
   rh = right >> 16;
   rl = right & 0xFFFF;
   result = ((ll * rl) & 0xFFFFFFFFUL) >> 16;
   result = (result + ll * rh + lh * rl + ((lh * rh) << 16)) & 0xFFFFFFFFUL;
   if (leftNegative != rightNegative)
      return -(DataType::Fixed) result;
   return (DataType::Fixed) result;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Divides fLeft by fRight in 16:16 form. The numerator would have to be
   shifted up by 16 bits first; since 64-bit integers are often not
   available on the target, the division is done in 32-bit steps instead.
   A division by 0 gives the largest value of the numerator's sign.
*/
DataType::Fixed FixedDivide(DataType::Fixed fLeft, DataType::Fixed fRight)
{
   int leftNegative = (fLeft & 0x80000000L) != 0;
   int rightNegative = (fRight & 0x80000000L) != 0;
   unsigned long L, R, result = 0;
   unsigned char shift = 16;

   L = (unsigned long) (leftNegative ? -fLeft : fLeft) & 0xFFFFFFFFUL;
   R = (unsigned long) (rightNegative ? -fRight : fRight) & 0xFFFFFFFFUL;
   if (R == 0)
      return leftNegative ? -0x7FFFFFFFL : 0x7FFFFFFFL;
   /* Every branch shifts the quotient into 16:16 form; a 32-bit division
      without these shifts gives 3.05e-5 for 1.0 / 0.5. */
   if ((L >> 16) == 0)
   {
      result = ((L << 16) & 0xFFFFFFFFUL) / R;
   }
   else if (((R << 16) & 0xFFFFFFFFUL) == 0)
   {
      result = L / (R >> 16);
   }
   else if (L < R)
   {
      while (shift != 0 && (L & 0x80000000UL) == 0)
      {
         L <<= 1;
         shift--;
      }
      result = ((L / R) << shift) & 0xFFFFFFFFUL;
   }
   else
   {
      while ((L & 0x80000000UL) == 0 && (R & 0x80000000UL) == 0 && (R & 0xFFFF) != 0)
      {
         L <<= 1;
         R <<= 1;
      }
      result = L / R;
      L = L % R;
      while (L > 0 && shift > 0)
      {
         while ((L & 0x80000000UL) == 0 && shift != 0)
         {
            L <<= 1;
            result = (result << 1) & 0xFFFFFFFFUL;
            shift--;
         }
         result = (result + L / R) & 0xFFFFFFFFUL;
         L = L % R;
      }
      /* A division that comes out even still owes the shifts that are left. */
      result = (result << shift) & 0xFFFFFFFFUL;
   }
   if (leftNegative != rightNegative)
      return -(DataType::Fixed) result;
   return (DataType::Fixed) result;
}
//ENDFUNCTION
//ENDGROUP
/********************************************************************
 * Internal API
 ********************************************************************/
//BEGINGROUP <Internal API>
//BEGINFUNCTION
//ApiOutputCondition[ReconfigEnabled]
/*
   Called by the other API functions, not by the user. The heart of the
   reconfiguration API: it packages an address and a list of values in
   the reconfiguration format, following the automatic growth and CRC16
   policies in force. An update that does not fit into the memory is not
   appended; the data then reports 0 bytes until it is cleared.
*/
void BuildReconfigDataBlock(DataType::Chip chip, DataType::Byte nBank, DataType::Byte nByteNum, DataType::Byte* pValues, short nCount)
{
   ApiData::apiReconfigInfo* pInfo = ApiData::apiReconfigData[chip];
   short nUpdateSize = (short) (4 + nCount);
   DataType::Byte* pBlock;
   short i;

   if (pInfo->pStream == NULL || !(pInfo->nFlags & ApiReconfigState::Initialized))
      return;
//ApiBeginCondition[CRC16Enabled]
   if (pInfo->nFlags & ApiReconfigState::CRCEnabled)
      nUpdateSize++;
//ApiEndCondition
//ApiBeginCondition[AutoGrowEnabled]
   ApiCall::GrowReconfigData(pInfo, nUpdateSize);
//ApiEndCondition
   if ((long) pInfo->nLength + nUpdateSize > (long) pInfo->nCapacity)
   {
      /* The block does not fit: nothing is appended, and the data is marked. */
      pInfo->nFlags = (EnumType::ApiReconfigState) (pInfo->nFlags & ~ApiReconfigState::Initialized);
      return;
   }
   if (pInfo->nLastUpdateIndex != 0)
      pInfo->pStream[pInfo->nLastUpdateIndex] |= 0x40;
   pBlock = pInfo->pStream + pInfo->nLength;
   pBlock[0] = nByteNum;
   pBlock[1] = nBank;
   pBlock[2] = (DataType::Byte) (nCount == 256 ? 0 : nCount);
   for (i = 0; i < nCount; i++)
      pBlock[3 + i] = pValues[i];
//ApiBeginCondition[!CRC16Enabled]
   pBlock[3 + nCount] = (DataType::Byte) ~ApiData::apiSynchByte;
//ApiEndCondition
//ApiBeginCondition[CRC16Enabled]
   if (pInfo->nFlags & ApiReconfigState::CRCEnabled)
   {
      /* The first block's CRC covers the device identifier and the control byte too. */
      if (pInfo->nLastUpdateIndex != 0)
         ApiCall::CalculateCRC16(pBlock, pBlock + 2 + nCount);
      else
         ApiCall::CalculateCRC16(pInfo->pStream + 1, pBlock + 2 + nCount);
      pBlock[0] |= 0x20;
   }
   else
   {
      pBlock[3 + nCount] = (DataType::Byte) ~ApiData::apiSynchByte;
   }
//ApiEndCondition
   pInfo->nLastUpdateIndex = pInfo->nLength;
   pInfo->nLength = (short) (pInfo->nLength + nUpdateSize);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[AutoGrowEnabled]
//ApiOutputCondition[ReconfigEnabled]
/*
   Called by the other API functions, not by the user. When automatic
   growth is on and the next update does not fit, more memory is
   allocated. When the memory cannot be had, or the size would pass the
   largest short, the old memory stays as it was.
*/
void GrowReconfigData(ApiData::apiReconfigInfo* pInfo, short nUpdateSize)
{
   long nNeeded = (long) pInfo->nLength + nUpdateSize;
   long nCapacity = pInfo->nCapacity;
   DataType::Byte* pStream;

   if (pInfo->nGrowby <= 0 || nCapacity >= nNeeded)
      return;
   while (nCapacity < nNeeded)
      nCapacity += pInfo->nGrowby;
   if (nCapacity > 32767)
      return;
   pStream = (DataType::Byte*) realloc(pInfo->pStream, (size_t) nCapacity);
   if (pStream == NULL)
      return;
   pInfo->pStream = pStream;
   pInfo->nCapacity = (short) nCapacity;
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[CRC16Enabled]
//ApiOutputCondition[ReconfigEnabled]
/*
   Called by the other API functions, not by the user. Computes the CRC16
   of the bytes from pStart through pEnd and stores it, high byte first,
   in pEnd[1] and pEnd[2].
*/
void CalculateCRC16(DataType::Byte* pStart, DataType::Byte* pEnd)
{
   unsigned short crc = 0;
   DataType::Byte* p;
//ApiBeginCondition[!FastCRC16Enabled]
   int bit;

   for (p = pStart; p <= pEnd; p++)
   {
      crc = (unsigned short) (crc ^ (*p << 8));
      for (bit = 0; bit < 8; bit++)
      {
         if (crc & 0x8000)
            crc = (unsigned short) ((crc << 1) ^ 0x1021);
         else
            crc = (unsigned short) (crc << 1);
      }
   }
//ApiEndCondition
//ApiBeginCondition[FastCRC16Enabled]
   for (p = pStart; p <= pEnd; p++)
      crc = (unsigned short) ((crc << 8) ^ ApiData::apiCRCTable[((crc >> 8) ^ *p) & 0xFF]);
//ApiEndCondition
   crc = (unsigned short) ~crc;
   pEnd[1] = (DataType::Byte) (crc >> 8);
   pEnd[2] = (DataType::Byte) (crc & 0xFF);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Swaps the primary and secondary channels of a USB switch.
*/
void SwapSwitchChannels_USB(short* pSwitch)
{
   unsigned short v = (unsigned short) *pSwitch;
   unsigned short t = (unsigned short) (((v & 0xF000) >> 4) | ((v & 0x0F00) << 4));

   *pSwitch = (short) ((v & ~0xFF00) | t);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Swaps the primary and secondary channels of an LSB switch.
*/
void SwapSwitchChannels_LSB(short* pSwitch)
{
   unsigned short v = (unsigned short) *pSwitch;
   unsigned short t = (unsigned short) (((v & 0xF800) >> 5) | ((v & 0x07C0) << 5));

   *pSwitch = (short) ((v & ~0xFFC0) | t);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[RequiredByCAM]
/*
   Swaps the primary and secondary channels of an FB (feedback) switch.
*/
void SwapSwitchChannels_FB(short* pSwitch)
{
   unsigned short v = (unsigned short) *pSwitch;
   unsigned short t = (unsigned short) (((v & 0x0080) >> 1) | ((v & 0x0040) << 1));

   *pSwitch = (short) ((v & ~0x00C0) | t);
}
//ENDFUNCTION
//BEGINFUNCTION
//ApiOutputCondition[ClockFunctionsEnabled]
/*
   Makes sure that the Update_CLKS bit of a chip has the requested value;
   when it has, nothing is appended.
*/
void SetUpdateClocks(DataType::Chip chip, DataType::Bool turnOn)
{
   DataType::Byte powerByte = ApiData::apiClockPowerByte[chip];

   if (((powerByte & 0x40) && turnOn) || (!(powerByte & 0x40) && !turnOn))
      return;
   powerByte = (DataType::Byte) ((turnOn ? 0x40 : 0x00) | (ApiData::apiClockPowerByte[chip] & 0x3F));
   ApiData::apiClockPowerByte[chip] = powerByte;
   ApiCall::BuildReconfigDataBlock(chip, 0, 19, &powerByte, 1);
}
//ENDFUNCTION
//ENDGROUP
